#include "player_record.h"

#include <algorithm>

#include "numbers.h"

namespace ordedit {

namespace {

constexpr std::size_t unusedColumns = 2;  // columns 239-240, never read, written as spaces

constexpr std::size_t widthOfFields() {
  std::size_t total = 0;
  for (const auto& field : recordFields) total += field.width;
  return total;
}
static_assert(widthOfFields() + unusedColumns == recordSize);

constexpr char statusEnd = '|';

constexpr std::size_t widthOfSubFields() {
  std::size_t total = 0;
  for (const auto& subField : statusSubFields) total += subField.width;
  return total;
}
static_assert(widthOfSubFields() + 1 == statusStringWidth);

// The stored characters of the flags and of the alive state with the display values they stand
// for, read and written by the same rows. A flag's row marked `otherwise` also stands for any
// other character when read, and is what any other display value is written as. The alive state
// has no such row: an unknown character shows as "" and is written back as it was stored.
struct Spelling {
  SubFieldKind kind;
  std::string_view stored;
  std::string_view shown;
  bool otherwise = false;
};

constexpr std::array<Spelling, 7> spellings{{
    {SubFieldKind::spaceMeansYes, " ", "Y"},
    {SubFieldKind::spaceMeansYes, "!", "N", true},
    {SubFieldKind::spaceMeansNo, " ", "N"},
    {SubFieldKind::spaceMeansNo, "+", "Y", true},
    {SubFieldKind::aliveState, " ", "Y"},
    {SubFieldKind::aliveState, "^", "N"},
    {SubFieldKind::aliveState, "#", "T"},
}};

std::string_view shownValue(SubFieldKind kind, std::string_view stored) {
  if (stored.empty() || kind == SubFieldKind::asStored) return stored;
  std::string_view other;
  for (const Spelling& row : spellings) {
    if (row.kind != kind) continue;
    if (row.stored == stored) return row.shown;
    if (row.otherwise) other = row.shown;
  }
  return other;
}

std::string_view storedValue(SubFieldKind kind, std::string_view shown,
                             std::string_view storedAliveCharacter) {
  if (kind == SubFieldKind::asStored) return shown;
  std::string_view other = storedAliveCharacter;
  for (const Spelling& row : spellings) {
    if (row.kind != kind) continue;
    if (row.shown == shown) return row.stored;
    if (row.otherwise) other = row.stored;
  }
  return other;
}

// A fight count of zero or less (an empty or non-numeric text included) becomes "0".
void normaliseFightCount(std::string& count) {
  if (text::numericValue(count) <= 0)
    count.assign(1, '0');  // not = "0": GCC 12 at -O2 warns wrongly (-Wrestrict) on that
}

void takeFields(std::string_view record, PlayerRecord& player) {
  std::size_t column = 0;
  for (const auto& field : recordFields) {
    const std::string_view stored = record.substr(column, field.width);
    // assign, not a new string: a record loaded again and again keeps its strings' room
    (player.*field.member)
        .assign(field.loading == Loading::trimmed ? withoutTrailingSpaces(stored) : stored);
    column += field.width;
  }
  normaliseFightCount(player.closetFights);
  normaliseFightCount(player.playerFights);
}

}  // namespace

std::string upperCased(std::string text) {
  for (char& ch : text) ch = upperCasedLetter(ch);
  return text;
}

std::string_view withoutTrailingSpaces(std::string_view stored) {
  const auto last = stored.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : stored.substr(0, last + 1);
}

void loadFromRecord(std::string_view record, PlayerRecord& player) {
  if (record.size() >= recordSize) {
    takeFields(record.substr(0, recordSize), player);
    return;
  }
  std::array<char, recordSize> whole{};
  std::copy(record.begin(), record.end(), whole.begin());
  takeFields(std::string_view(whole.data(), whole.size()), player);
}

PlayerRecord playerFromRecord(std::string_view record) {
  PlayerRecord player;
  loadFromRecord(record, player);
  return player;
}

std::string recordBytes(const PlayerRecord& player) {
  std::string record;
  record.reserve(recordSize);
  for (const auto& field : recordFields) record += fitToWidth(player.*field.member, field.width);
  record.append(unusedColumns, ' ');
  return record;
}

std::string padToWidth(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string fitToWidth(const std::string& text, std::size_t width) {
  return padToWidth(text.substr(0, width), width);
}

void unpackStatusString(std::string_view statusString, StatusFields& fields) {
  std::size_t position = 0;
  for (const auto& subField : statusSubFields) {
    const std::string_view stored =
        position < statusString.size() ? statusString.substr(position, subField.width) : "";
    (fields.*subField.member).assign(shownValue(subField.kind, stored));
    if (subField.kind == SubFieldKind::aliveState) fields.storedAliveCharacter.assign(stored);
    position += subField.width;
  }
}

StatusFields unpackStatusString(const std::string& statusString) {
  StatusFields fields;
  unpackStatusString(statusString, fields);
  return fields;
}

std::string packStatusString(const StatusFields& fields) {
  std::string packed;
  packed.reserve(statusStringWidth);
  for (const auto& subField : statusSubFields)
    packed += fitToWidth(std::string(storedValue(subField.kind, fields.*subField.member,
                                                 fields.storedAliveCharacter)),
                         subField.width);
  packed += statusEnd;
  return packed;
}

}  // namespace ordedit
