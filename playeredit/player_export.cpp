#include "player_export.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "csv.h"
#include "namelist.h"
#include "player_file.h"
#include "record_openers.h"
#include "record_scan.h"
#include "utf8.h"

namespace ordedit {

std::vector<std::string> exportHeader() {
  std::vector<std::string> header(leadingColumns.begin(), leadingColumns.end());
  for (const RecordField& field : recordFields) header.emplace_back(field.name);
  for (const StatusSubField& subField : statusSubFields) header.emplace_back(subField.name);
  header.emplace_back(storedAliveColumn);
  return header;
}

namespace {

// One record's values in the order of the header, texts as stored (CP437). Kept from record to
// record, so that loading the next one allocates nothing.
struct ExportedRecord {
  long number = 0;
  bool deleted = false;
  std::optional<std::string_view> bbsName;
  PlayerRecord player;
  StatusFields status;
};

// A text that is not its own UTF-8 is turned into UTF-8 in `utf8`, which keeps its room from
// field to field.
void appendCsv(std::string& out, const ExportedRecord& record, std::string& utf8,
               text::CsvCells cells) {
  text::CsvRowWriter row(out, cells);
  const auto put = [&](std::string_view cp437) {
    if (text::isOwnUtf8(cp437)) {
      row.field(cp437);
      return;
    }
    utf8.clear();
    text::appendUtf8FromCp437(utf8, cp437);
    row.field(utf8);
  };
  put(std::to_string(record.number));
  put(record.deleted ? "true" : "false");
  put(record.bbsName.value_or(""));
  for (const RecordField& field : recordFields) put(record.player.*field.member);
  for (const StatusSubField& subField : statusSubFields) put(record.status.*subField.member);
  put(record.status.storedAliveCharacter);
  row.endRow();
}

// One JSON object made once with every member, whose values are set in place for each record:
// its strings keep their room, and no member is looked up by name again.
class JsonLine {
 public:
  JsonLine() {
    object_[leadingColumns[0]] = 0;
    object_[leadingColumns[1]] = false;
    object_[leadingColumns[2]] = nullptr;
    for (const RecordField& field : recordFields) object_[field.name] = "";
    nlohmann::ordered_json& status = object_[statusObject];
    for (const StatusSubField& subField : statusSubFields) status[subField.name] = "";
    status[storedAliveColumn] = "";
    number_ = &object_[leadingColumns[0]];
    deleted_ = &object_[leadingColumns[1]];
    bbsName_ = &object_[leadingColumns[2]];
    for (std::size_t i = 0; i < recordFields.size(); ++i)
      fields_[i] = &object_[recordFields[i].name].get_ref<std::string&>();
    for (std::size_t i = 0; i < statusSubFields.size(); ++i)
      subFields_[i] = &status[statusSubFields[i].name].get_ref<std::string&>();
    storedAlive_ = &status[storedAliveColumn].get_ref<std::string&>();
  }

  void append(std::string& out, const ExportedRecord& record) {
    *number_ = record.number;
    *deleted_ = record.deleted;
    if (record.bbsName)
      *bbsName_ = text::utf8FromCp437(*record.bbsName);
    else
      *bbsName_ = nullptr;
    for (std::size_t i = 0; i < recordFields.size(); ++i)
      setText(*fields_[i], record.player.*recordFields[i].member);
    for (std::size_t i = 0; i < statusSubFields.size(); ++i)
      setText(*subFields_[i], record.status.*statusSubFields[i].member);
    setText(*storedAlive_, record.status.storedAliveCharacter);
    out += object_.dump();
    out += '\n';
  }

 private:
  static void setText(std::string& value, std::string_view cp437) {
    value.clear();
    text::appendUtf8FromCp437(value, cp437);
  }

  nlohmann::ordered_json object_;
  nlohmann::ordered_json* number_ = nullptr;
  nlohmann::ordered_json* deleted_ = nullptr;
  nlohmann::ordered_json* bbsName_ = nullptr;
  std::array<std::string*, recordFields.size()> fields_{};
  std::array<std::string*, statusSubFields.size()> subFields_{};
  std::string* storedAlive_ = nullptr;
};

// Records are gathered into blocks of about this size before they go to the output.
constexpr std::size_t outputBlock = std::size_t{1} << 16;

}  // namespace

void exportPlayers(const storage::GameDirectory& game, ExportForm form, cli::ReportOutput& output) {
  const NameList list = loadNameList(game);
  RecordOpeners openers(list);

  std::string text;
  const text::CsvCells cells =
      form == ExportForm::spreadsheetCsv ? text::CsvCells::spreadsheetSafe : text::CsvCells::exact;
  if (form != ExportForm::json) text::appendCsvRow(text, exportHeader());
  ExportedRecord exported;
  std::string utf8;
  JsonLine jsonLine;
  forEachRecord(game, [&](const ScannedRecord& record) {
    exported.number = record.number;
    exported.deleted = isDeletedRecord(record.bytes);
    const std::vector<int> entries = openers.entriesOpening(record.held);
    exported.bbsName.reset();
    if (!entries.empty())
      exported.bbsName = list.entries[static_cast<std::size_t>(entries.front() - 1)].bbsName;
    loadFromRecord(record.bytes, exported.player);
    unpackStatusString(exported.player.statusString, exported.status);
    if (form == ExportForm::json)
      jsonLine.append(text, exported);
    else
      appendCsv(text, exported, utf8, cells);
    if (text.size() >= outputBlock) {
      output.write(text);
      text.clear();
    }
  });
  output.write(text);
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
