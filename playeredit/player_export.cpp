#include "player_export.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "csv.h"
#include "json_text.h"
#include "namelist.h"
#include "player_file.h"
#include "record_openers.h"
#include "record_scan.h"

namespace ordedit {

namespace {

// The columns before the record's own fields.
constexpr std::array<std::string_view, 3> leadingColumns{"record", "deleted", "bbsName"};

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

std::vector<std::string> headerRow() {
  std::vector<std::string> header(leadingColumns.begin(), leadingColumns.end());
  for (const RecordField& field : recordFields) header.emplace_back(field.name);
  for (const StatusSubField& subField : statusSubFields) header.emplace_back(subField.name);
  header.emplace_back(storedAliveColumn);
  return header;
}

void putCsvRow(cli::ReportOutput& output, const ExportedRecord& record) {
  constexpr std::size_t cells =
      leadingColumns.size() + recordFields.size() + statusSubFields.size() + 1;
  constexpr std::size_t room =
      text::csvCellRoom(recordTextBytes) + cells * text::csvCellRoom(0) + text::csvRowEndRoom;
  const std::string_view bbsName = record.bbsName.value_or("");
  text::CsvRow row(output.room(room + text::csvCellRoom(bbsName.size())));
  row.cell(record.number);
  row.cell(record.deleted ? "true" : "false");
  row.cell(bbsName);
  for (const std::string_view field : record.fields) row.cell(field);
  for (const std::string_view subField : record.status) row.cell(subField);
  output.commit(row.end());
}

// A JSON line written straight from a record's values: the members' names, with the commas,
// colons and braces between the values, are texts made once from the tables, and each value
// is written after its name.
class JsonLine {
 public:
  JsonLine() {
    const auto name = [](std::string_view lead, std::string_view member) {
      return std::string(lead) + '"' + std::string(member) + "\":";
    };
    number_ = name("{", leadingColumns[0]);
    deleted_ = name(",", leadingColumns[1]);
    bbsName_ = name(",", leadingColumns[2]);
    for (std::size_t i = 0; i < recordFields.size(); ++i)
      fields_[i] = name(",", recordFields[i].name);
    for (std::size_t i = 0; i < statusSubFields.size(); ++i)
      status_[i] = name(i == 0 ? R"(,"status":{)" : ",", statusSubFields[i].name);
    status_.back() = name(",", storedAliveColumn);
    for (const std::string* text : {&number_, &deleted_, &bbsName_, &end_}) room_ += text->size();
    for (const std::string& text : fields_) room_ += text.size();
    for (const std::string& text : status_) room_ += text.size();
    room_ += text::jsonStringRoom(recordTextBytes) + nullValue.size() +
             (fields_.size() + status_.size()) * text::jsonStringRoom(0);
  }

  void put(cli::ReportOutput& output, const ExportedRecord& record) const {
    char* at = output.room(room_ + text::jsonStringRoom(record.bbsName.value_or("").size()));
    at = put(at, number_);
    at = put(at, record.number);
    at = put(at, deleted_);
    at = put(at, record.deleted ? "true" : "false");
    at = put(at, bbsName_);
    at = record.bbsName ? text::putJsonString(at, *record.bbsName) : put(at, nullValue);
    for (std::size_t i = 0; i < fields_.size(); ++i)
      at = text::putJsonString(put(at, fields_[i]), record.fields[i]);
    for (std::size_t i = 0; i < status_.size(); ++i)
      at = text::putJsonString(put(at, status_[i]), record.status[i]);
    output.commit(put(at, end_));
  }

 private:
  static char* put(char* at, std::string_view text) {
    return std::copy(text.begin(), text.end(), at);
  }

  std::string number_;
  std::string deleted_;
  std::string bbsName_;
  std::array<std::string, recordFields.size()> fields_;
  std::array<std::string, statusSubFields.size() + 1> status_;
  std::string end_ = "}}\n";
  std::size_t room_ = 0;  // for every part of a line but the bbsName's string
};

}  // namespace

void exportPlayers(const storage::GameDirectory& game, ExportForm form, cli::ReportOutput& output) {
  const NameList list = loadNameList(game);
  RecordOpeners openers(list);

  if (form == ExportForm::csv) {
    std::string header;
    text::appendCsvRow(header, headerRow());
    output.write(header);
  }
  const JsonLine jsonLine;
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
    if (form == ExportForm::csv)
      putCsvRow(output, exported);
    else
      jsonLine.put(output, exported);
  });
  output.finish();
}

int runExport(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  exportPlayers(run.game, run.choice.json ? ExportForm::json : ExportForm::csv, output);
  return 0;
}

}  // namespace ordedit
