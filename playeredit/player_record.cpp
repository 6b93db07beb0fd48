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

constexpr std::string_view shownValue(SubFieldKind kind, std::string_view stored) {
  if (stored.empty() || kind == SubFieldKind::asStored) return stored;
  std::string_view other;
  for (const Spelling& row : spellings) {
    if (row.kind != kind) continue;
    if (row.stored == stored) return row.shown;
    if (row.otherwise) other = row.shown;
  }
  return other;
}

// The shown value of every character a one-character sub-field can hold, for each kind: the
// scans over every record look it up instead of going through the spellings.
constexpr std::size_t kindCount = 4;
using ShownByCharacter = std::array<std::array<std::string_view, 256>, kindCount>;
constexpr std::array<char, 256> everyCharacter = [] {
  std::array<char, 256> all{};
  for (std::size_t c = 0; c < all.size(); ++c) all[c] = static_cast<char>(c);
  return all;
}();
constexpr ShownByCharacter shownByCharacter = [] {
  ShownByCharacter table{};
  for (std::size_t kind = 0; kind < kindCount; ++kind)
    for (std::size_t c = 0; c < everyCharacter.size(); ++c)
      table[kind][c] = shownValue(static_cast<SubFieldKind>(kind), {&everyCharacter[c], 1});
  return table;
}();
static_assert(static_cast<std::size_t>(SubFieldKind::asStored) + 1 == kindCount);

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

// The fields whose count of zero or less (an empty or non-numeric text included) loads as "0".
bool isFightCount(const RecordField& field) {
  return field.member == &PlayerRecord::closetFights || field.member == &PlayerRecord::playerFights;
}

void takeFields(std::string_view record, PlayerRecord& player) {
  const RecordTexts texts = recordTexts(record);
  for (std::size_t i = 0; i < recordFields.size(); ++i)
    // assign, not a new string: a record loaded again and again keeps its strings' room
    (player.*recordFields[i].member).assign(texts[i]);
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

RecordTexts recordTexts(std::string_view record) {
  RecordTexts texts;
  std::size_t column = 0;
  for (std::size_t i = 0; i < recordFields.size(); ++i) {
    const RecordField& field = recordFields[i];
    const std::string_view stored = record.substr(column, field.width);
    texts[i] = field.loading == Loading::trimmed ? withoutTrailingSpaces(stored) : stored;
    if (isFightCount(field) && text::numericValue(texts[i]) <= 0) texts[i] = "0";
    column += field.width;
  }
  return texts;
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

StatusTexts statusTexts(std::string_view statusString) {
  StatusTexts texts;
  std::size_t position = 0;
  for (std::size_t i = 0; i < statusSubFields.size(); ++i) {
    const StatusSubField& subField = statusSubFields[i];
    const std::string_view stored =
        position < statusString.size() ? statusString.substr(position, subField.width) : "";
    texts[i] = stored.size() == 1 ? shownByCharacter[static_cast<std::size_t>(subField.kind)]
                                                    [static_cast<unsigned char>(stored.front())]
                                  : shownValue(subField.kind, stored);
    if (subField.kind == SubFieldKind::aliveState) texts.back() = stored;
    position += subField.width;
  }
  return texts;
}

void unpackStatusString(std::string_view statusString, StatusFields& fields) {
  const StatusTexts texts = statusTexts(statusString);
  for (std::size_t i = 0; i < statusSubFields.size(); ++i)
    (fields.*statusSubFields[i].member).assign(texts[i]);
  fields.storedAliveCharacter.assign(texts.back());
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
