#include "player_export.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "csv.h"
#include "namelist.h"
#include "player_file.h"
#include "record_openers.h"
#include "utf8.h"

namespace ordedit {

namespace {

// The columns before the record's own fields.
constexpr std::array<std::string_view, 3> leadingColumns{"record", "deleted", "bbsName"};

std::vector<std::string> headerRow() {
  std::vector<std::string> header(leadingColumns.begin(), leadingColumns.end());
  for (const RecordField& field : recordFields) header.emplace_back(field.name);
  for (const StatusSubField& subField : statusSubFields) header.emplace_back(subField.name);
  header.emplace_back(storedAliveColumn);
  return header;
}

// One record's values in the order of the header, texts in UTF-8.
struct ExportedRecord {
  long number = 0;
  bool deleted = false;
  std::optional<std::string> bbsName;
  PlayerRecord player;
  StatusFields status;
};

// The row's strings are kept from record to record, so that filling them allocates nothing.
void appendCsv(std::string& out, const ExportedRecord& record, std::vector<std::string>& row) {
  row.resize(leadingColumns.size() + recordFields.size() + statusSubFields.size() + 1);
  auto column = row.begin();
  const auto put = [&column](std::string_view cp437) {
    column->clear();
    console::appendUtf8FromCp437(*column++, cp437);
  };
  put(std::to_string(record.number));
  put(record.deleted ? "true" : "false");
  *column++ = record.bbsName.value_or("");
  for (const RecordField& field : recordFields) put(record.player.*field.member);
  for (const StatusSubField& subField : statusSubFields) put(record.status.*subField.member);
  put(record.status.storedAliveCharacter);
  console::appendCsvRow(out, row);
}

void appendJson(std::string& out, const ExportedRecord& record) {
  nlohmann::ordered_json object;
  object[leadingColumns[0]] = record.number;
  object[leadingColumns[1]] = record.deleted;
  object[leadingColumns[2]] = record.bbsName ? nlohmann::ordered_json(*record.bbsName) : nullptr;
  for (const RecordField& field : recordFields)
    object[field.name] = console::utf8FromCp437(record.player.*field.member);
  nlohmann::ordered_json status;
  for (const StatusSubField& subField : statusSubFields)
    status[subField.name] = console::utf8FromCp437(record.status.*subField.member);
  status[storedAliveColumn] = console::utf8FromCp437(record.status.storedAliveCharacter);
  object["status"] = std::move(status);
  out += object.dump();
  out += '\n';
}

}  // namespace

void exportPlayers(const std::string& gameDirectory, ExportForm form,
                   console::ReportOutput& output) {
  EditorState state;
  state.gameDirectory = gameDirectory;
  loadNameList(state);
  RecordOpeners openers(state.nameList);
  RecordScan scan(gameDirectory + "players.dat");

  std::string text;
  std::vector<std::string> row;
  if (form == ExportForm::csv) {
    console::appendCsvRow(text, headerRow());
    output.write(text);
  }
  ExportedRecord exported;
  std::string_view record;
  while (scan.next(record)) {
    exported.number = scan.number();
    exported.deleted = isDeletedRecord(record);
    const std::vector<int> entries = openers.entriesOpening(record);
    exported.bbsName.reset();
    if (!entries.empty())
      exported.bbsName = console::utf8FromCp437(
          state.nameList.entries[static_cast<std::size_t>(entries.front() - 1)].bbsName);
    exported.player = playerFromRecord(record);
    exported.status = unpackStatusString(exported.player.statusString);
    text.clear();
    if (form == ExportForm::csv)
      appendCsv(text, exported, row);
    else
      appendJson(text, exported);
    output.write(text);
  }
  output.finish();
}

int runExport(const console::SubcommandRun& run) {
  console::ReportOutput output(run.choice.output);
  exportPlayers(run.gameDirectory, run.choice.json ? ExportForm::json : ExportForm::csv, output);
  return 0;
}

}  // namespace ordedit
