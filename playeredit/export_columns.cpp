#include "export_columns.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "fatal_error.h"
#include "field_commands.h"
#include "player_export.h"
#include "utf8.h"

namespace ordedit {

namespace {

// The columns before the record's fields: the text export prints for the record, and why no
// other is taken.
struct LeadingColumn {
  std::string_view name;
  std::string (*held)(const RecordPlace& place);
  std::string_view refusal;
};

constexpr std::array<LeadingColumn, 3> leadingColumnRules{{
    {"record", [](const RecordPlace& place) { return std::to_string(place.number); },
     "the record's number in players.dat, which nothing changes"},
    {"deleted",
     [](const RecordPlace& place) { return std::string(place.deleted ? "true" : "false"); },
     "whether the alias is DELETED2: alias=DELETED2 deletes a player, and the deleted-record "
     "screen brings one back"},
    {"bbsName", [](const RecordPlace& place) { return place.bbsName.value_or(""); },
     "the real name of the player's name-list entry, which no command of the edit screen changes"},
}};
static_assert(std::ranges::equal(leadingColumnRules, leadingColumns, {}, &LeadingColumn::name),
              "a leading column of export has no rule here, or one in another place");

// The columns that the status values make: what the record held, or what the status values
// given with them make, and nothing else.
struct MadeColumn {
  std::string_view name;
  std::string (*madeOf)(const std::string& statusString);
  std::string_view refusal;
};

constexpr std::array<MadeColumn, 2> madeColumns{{
    {"statusString", [](const std::string& statusString) { return statusString; },
     "made of the status values: change those by their names"},
    {storedAliveColumn,
     [](const std::string& statusString) {
       return unpackStatusString(statusString).storedAliveCharacter;
     },
     "the stored form of aliveState: change aliveState"},
}};

const MadeColumn* madeColumnNamed(std::string_view name) {
  const auto made = std::ranges::find(madeColumns, name, &MadeColumn::name);
  return made == madeColumns.end() ? nullptr : &*made;
}

// A field or status value by its export name as `player` and `status` hold it, or nullptr.
const std::string* heldValue(std::string_view name, const PlayerRecord& player,
                             const StatusFields& status) {
  for (const RecordField& field : recordFields)
    if (field.name == name) return &(player.*field.member);
  for (const StatusSubField& subField : statusSubFields)
    if (subField.name == name) return &(status.*subField.member);
  if (name == storedAliveColumn) return &status.storedAliveCharacter;
  return nullptr;
}

// A letter that the rule stores in upper case is taken in the case it is stored in too.
std::string_view asTyped(const FieldCommand& command, std::string_view text, std::string& lower) {
  if (command.rule != levelLetter || text.size() != 1 || text[0] < 'A' || text[0] > 'L')
    return text;
  lower.assign(1, static_cast<char>(text[0] - 'A' + 'a'));
  return lower;
}

// One value of a column that the status values do not make, in CP437.
std::optional<std::string> takeValue(const storage::GameDirectory& game, const RecordPlace& place,
                                     std::string_view column, const std::string& text,
                                     RecordVisit& visit) {
  const auto leading = std::ranges::find(leadingColumnRules, column, &LeadingColumn::name);
  if (leading != leadingColumnRules.end()) {
    if (text == leading->held(place)) return std::nullopt;
    return "is " + std::string(leading->refusal);
  }
  const StatusFields heldStatus = unpackStatusString(visit.loaded.statusString);
  if (text == *heldValue(column, visit.loaded, heldStatus)) return std::nullopt;
  const FieldCommand* command = fieldCommandNamed(column);
  if (!command) return "no command of the edit screen changes it";
  std::string lower;
  return applyFieldText(*command, asTyped(*command, text, lower), game, visit);
}

// A column that the status values make, judged once they are given.
std::optional<std::string> takeMadeValue(const MadeColumn& column, const std::string& text,
                                         const RecordVisit& visit) {
  if (text == column.madeOf(visit.loaded.statusString) ||
      text == column.madeOf(packStatusString(visit.status)))
    return std::nullopt;
  return "is " + std::string(column.refusal);
}

// The columns given more than once: refused, and not judged.
std::vector<bool> givenTwice(std::span<const ColumnValue> values,
                             std::vector<std::string>& refusals) {
  std::vector<bool> twice(values.size(), false);
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (values[j].column != values[i].column) continue;
      if (!twice[j])
        refusals.push_back(std::string(values[i].column) + ": is given more than once");
      twice[i] = twice[j] = true;
    }
  }
  return twice;
}

void appendValue(std::string& out, std::string_view name, const std::string& before,
                 const std::string& after) {
  out += "  ";
  out += name;
  out += ": \"" + text::utf8FromCp437(before) + "\"";
  if (after != before) out += " -> \"" + text::utf8FromCp437(after) + "\"";
  out += '\n';
}

void appendRewritten(std::string& out, std::string_view name, const std::string& value,
                     std::string_view stored, std::string_view saved) {
  out += "  ";
  out += name;
  out += ": \"" + text::utf8FromCp437(value) + "\" (stored \"" + text::utf8FromCp437(stored) +
         "\", saved as \"" + text::utf8FromCp437(saved) + "\")\n";
}

// The record as the save writes it, its status string packed from the status values.
PlayerRecord savedRecord(const RecordVisit& visit) {
  PlayerRecord saved = visit.edited;
  saved.statusString = packStatusString(visit.status);
  return saved;
}

// A field's value as the record was opened and as it reads back once saved (`reread`), each
// as written: a value that reads back as the one held (a fight count " 0" reads as "0") is no
// change.
bool fieldChanges(const RecordField& field, const PlayerRecord& loaded,
                  const PlayerRecord& reread) {
  if (field.member == &PlayerRecord::statusString)
    return packStatusString(unpackStatusString(loaded.statusString)) != reread.statusString;
  return fitToWidth(loaded.*field.member, field.width) !=
         fitToWidth(reread.*field.member, field.width);
}

}  // namespace

bool isExportColumn(std::string_view name) {
  static const StatusFields none;
  static const PlayerRecord nobody;
  return std::ranges::find(leadingColumns, name) != leadingColumns.end() ||
         heldValue(name, nobody, none) != nullptr;
}

std::vector<std::string> takeColumnValues(const storage::GameDirectory& game,
                                          const RecordPlace& place,
                                          std::span<const ColumnValue> values, RecordVisit& visit) {
  for (const ColumnValue& value : values)
    if (!isExportColumn(value.column))
      throw base::FatalError(
          "No field " + std::string(value.column) + " (the fields are export's column names)",
          "takeColumnValues");
  std::vector<std::string> refusals;
  const std::vector<bool> twice = givenTwice(values, refusals);
  // The made columns last, once every status value is given.
  for (const bool madeOnes : {false, true}) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const MadeColumn* made = madeColumnNamed(values[i].column);
      if (twice[i] || (made != nullptr) != madeOnes) continue;
      const auto text = text::cp437FromUtf8(values[i].value);
      const std::optional<std::string> refusal =
          !text
              ? std::optional<std::string>("holds a character that code page 437 has no glyph for")
          : made ? takeMadeValue(*made, *text, visit)
                 : takeValue(game, place, values[i].column, *text, visit);
      if (refusal) refusals.push_back(std::string(values[i].column) + ": " + *refusal);
    }
  }
  // The name list is rewritten only for an alias that is not the one the record was opened
  // with, however the values on the way went.
  visit.aliasChanged = visit.edited.alias != visit.loaded.alias;
  return refusals;
}

bool changesRecord(const RecordVisit& visit) {
  const PlayerRecord reread = playerFromRecord(recordBytes(savedRecord(visit)));
  return std::ranges::any_of(recordFields, [&](const RecordField& field) {
    return fieldChanges(field, visit.loaded, reread);
  });
}

std::string valueLines(const RecordVisit& visit, bool everyValue) {
  const std::string written = recordBytes(savedRecord(visit));
  const PlayerRecord saved = playerFromRecord(written);  // as it reads back
  const bool isSaved = changesRecord(visit);
  std::string out;
  std::size_t column = 0;
  for (const RecordField& field : recordFields) {
    const std::string& before = visit.loaded.*field.member;
    const std::string& after = saved.*field.member;
    const std::string_view savedBytes = std::string_view(written).substr(column, field.width);
    const std::string_view stored = visit.stored.size() >= recordSize
                                        ? std::string_view(visit.stored).substr(column, field.width)
                                        : savedBytes;
    column += field.width;
    if (fieldChanges(field, visit.loaded, saved))
      appendValue(out, field.name, before, after);
    else if (isSaved && stored != savedBytes)
      appendRewritten(out, field.name, before, stored, savedBytes);
    else if (everyValue)
      appendValue(out, field.name, before, before);
  }
  const StatusFields statusBefore = unpackStatusString(visit.loaded.statusString);
  for (const StatusSubField& subField : statusSubFields) {
    const std::string& before = statusBefore.*subField.member;
    const std::string& after = visit.status.*subField.member;
    if (everyValue || before != after) appendValue(out, subField.name, before, after);
  }
  return out;
}

}  // namespace ordedit
