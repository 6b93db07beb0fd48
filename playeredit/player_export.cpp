#include "player_export.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "csv.h"
#include "json_text.h"
#include "namelist.h"
#include "player_file.h"
#include "record_openers.h"
#include "record_scan.h"

namespace ordedit {

std::vector<std::string> exportHeader() {
  std::vector<std::string> header(leadingColumns.begin(), leadingColumns.end());
  for (const RecordField& field : recordFields) header.emplace_back(field.name);
  for (const StatusSubField& subField : statusSubFields) header.emplace_back(subField.name);
  header.emplace_back(storedAliveColumn);
  return header;
}

namespace {

// The status string's place among the fields: its sub-fields are unpacked from it.
constexpr std::size_t statusStringIndex = [] {
  std::size_t index = 0;
  while (recordFields[index].member != &PlayerRecord::statusString) ++index;
  return index;
}();

constexpr std::size_t numberBytes = 20;  // the digits of any long, and a sign
constexpr std::string_view nullValue = "null";

// The most bytes of the values of one record but its bbsName: the number, "false", the fields
// and the sub-fields; for the room its row or line is given.
constexpr std::size_t recordTextBytes = [] {
  std::size_t bytes = numberBytes + std::string_view("false").size();
  for (const RecordField& field : recordFields) bytes += field.width;
  for (const StatusSubField& subField : statusSubFields) bytes += subField.width;
  return bytes + 1;  // storedAliveCharacter
}();

// One record's values in the order of the header, texts as stored (CP437): views of the
// record's bytes, of the name list and of constant texts, so that nothing is copied.
struct ExportedRecord {
  std::string_view number;
  bool deleted = false;
  std::optional<std::string_view> bbsName;
  RecordTexts fields;
  StatusTexts status;
};

void putCsvRow(cli::ReportOutput& output, const ExportedRecord& record, text::CsvCells form) {
  constexpr std::size_t cells =
      leadingColumns.size() + recordFields.size() + statusSubFields.size() + 1;
  constexpr std::size_t room =
      text::csvCellRoom(recordTextBytes) + cells * text::csvCellRoom(0) + text::csvRowEndRoom;
  const std::string_view bbsName = record.bbsName.value_or("");
  text::CsvRow row(output.room(room + text::csvCellRoom(bbsName.size())), form);
  row.cell(record.number);
  row.cell(record.deleted ? "true" : "false");
  row.cell(bbsName);
  for (const std::string_view field : record.fields) row.cell(field);
  for (const std::string_view subField : record.status) row.cell(subField);
  output.commit(row.end());
}

// The texts between the values of a JSON line: a member's name with the comma, quotes and
// colon around it, and the braces. Each is held in a block of its own, copied whole and the
// cursor moved by its length, as the glyph forms are.
struct LinePart {
  static constexpr std::size_t block = 32;
  std::array<char, block> bytes{};
  std::size_t length = 0;
};

// A part too long for its block makes no constant, and the build stops. With an `inner`
// member, `member` is the object that opens before it.
constexpr LinePart linePart(std::string_view lead, std::string_view member = {},
                            std::string_view inner = {}) {
  LinePart part;
  const auto add = [&part](std::string_view text) {
    for (const char c : text) part.bytes.at(part.length++) = c;
  };
  const auto addMember = [&add](std::string_view name, std::string_view after) {
    add("\"");
    add(name);
    add(after);
  };
  add(lead);
  if (!member.empty()) addMember(member, inner.empty() ? "\":" : "\":{");
  if (!inner.empty()) addMember(inner, "\":");
  return part;
}

// The parts of a line in order: one before each value, the last after the last value.
constexpr std::size_t linePartCount =
    leadingColumns.size() + recordFields.size() + statusSubFields.size() + 2;
constexpr std::array<LinePart, linePartCount> lineParts = [] {
  std::array<LinePart, linePartCount> parts{};
  auto* part = parts.begin();
  for (const std::string_view column : leadingColumns)
    *part++ = linePart(column == leadingColumns.front() ? "{" : ",", column);
  for (const RecordField& field : recordFields) *part++ = linePart(",", field.name);
  for (const StatusSubField& subField : statusSubFields)
    *part++ = subField.name == statusSubFields.front().name
                  ? linePart(",", statusObject, subField.name)
                  : linePart(",", subField.name);
  *part++ = linePart(",", storedAliveColumn);
  *part = linePart("}}\n");
  return parts;
}();

// The room of a line but for its bbsName's string: every part, the longest values, and the
// block that the last part's copy may reach past its end.
constexpr std::size_t lineRoom = [] {
  std::size_t room = text::jsonStringRoom(recordTextBytes) + nullValue.size() + LinePart::block;
  for (const LinePart& part : lineParts) room += part.length + text::jsonStringRoom(0);
  return room;
}();

char* putPart(char* at, const LinePart& part) {
  std::memcpy(at, part.bytes.data(), LinePart::block);
  return at + part.length;
}

char* putRaw(char* at, std::string_view text) {
  return std::copy(text.begin(), text.end(), at);
}

// A JSON line written straight from a record's values, each after the part before it.
void putJsonLine(cli::ReportOutput& output, const ExportedRecord& record) {
  char* at = output.room(lineRoom + text::jsonStringRoom(record.bbsName.value_or("").size()));
  const LinePart* part = lineParts.data();
  at = putRaw(putPart(at, *part++), record.number);
  at = putRaw(putPart(at, *part++), record.deleted ? "true" : "false");
  at = putPart(at, *part++);
  at = record.bbsName ? text::putJsonString(at, *record.bbsName) : putRaw(at, nullValue);
  for (const std::string_view field : record.fields)
    at = text::putJsonString(putPart(at, *part++), field);
  for (const std::string_view subField : record.status)
    at = text::putJsonString(putPart(at, *part++), subField);
  output.commit(putPart(at, *part));
}

}  // namespace

void exportPlayers(const storage::GameDirectory& game, ExportForm form, cli::ReportOutput& output) {
  const NameList list = loadNameList(game);
  RecordOpeners openers(list);

  const text::CsvCells cells =
      form == ExportForm::spreadsheetCsv ? text::CsvCells::spreadsheetSafe : text::CsvCells::exact;
  if (form != ExportForm::json) {
    std::string header;
    text::appendCsvRow(header, exportHeader());
    output.write(header);
  }
  std::array<char, numberBytes> digits{};
  forEachRecord(game, [&](const ScannedRecord& record) {
    ExportedRecord exported;
    const auto number = std::to_chars(digits.data(), digits.data() + digits.size(), record.number);
    exported.number = std::string_view(digits.data(), number.ptr);
    exported.deleted = isDeletedRecord(record.bytes);
    const std::vector<int> entries = openers.entriesOpening(record.held);
    if (!entries.empty())
      exported.bbsName = list.entries[static_cast<std::size_t>(entries.front() - 1)].bbsName;
    exported.fields = recordTexts(record.bytes);
    exported.status = statusTexts(exported.fields[statusStringIndex]);
    if (form == ExportForm::json)
      putJsonLine(output, exported);
    else
      putCsvRow(output, exported, cells);
  });
  output.finish();
}

int runExport(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  const ExportForm form = run.choice.json          ? ExportForm::json
                          : run.choice.spreadsheet ? ExportForm::spreadsheetCsv
                                                   : ExportForm::csv;
  exportPlayers(run.game, form, output);
  return 0;
}

}  // namespace ordedit
