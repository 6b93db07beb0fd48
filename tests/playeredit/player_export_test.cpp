// ordedit export, written straight from the records' bytes, against the export as it was
// written before from the loaded values: a JSON object built by the JSON library for each
// record, and CSV cells of the values' UTF-8. Both must come out byte for byte the same for
// records full of hostile values.
#include "player_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "namelist.h"
#include "player_file.h"
#include "player_records.h"
#include "record_openers.h"
#include "record_scan.h"
#include "session.h"
#include "utf8.h"
#include "utf8_csv.h"

namespace {

using ordedit::ExportForm;

using test_support::addCsvRow;

// One record as the export showed it, from the values the data layer loads.
struct LoadedRecord {
  long number;
  bool deleted;
  std::optional<std::string> bbsName;
  ordedit::PlayerRecord player;
  ordedit::StatusFields status;
};

std::string referenceCsv(const std::vector<LoadedRecord>& records) {
  std::vector<std::string> header{"record", "deleted", "bbsName"};
  for (const auto& field : ordedit::recordFields) header.emplace_back(field.name);
  for (const auto& subField : ordedit::statusSubFields) header.emplace_back(subField.name);
  header.emplace_back(ordedit::storedAliveColumn);
  std::string out;
  addCsvRow(out, header);
  for (const LoadedRecord& record : records) {
    std::vector<std::string> cells{std::to_string(record.number), record.deleted ? "true" : "false",
                                   text::utf8FromCp437(record.bbsName.value_or(""))};
    for (const auto& field : ordedit::recordFields)
      cells.push_back(text::utf8FromCp437(record.player.*field.member));
    for (const auto& subField : ordedit::statusSubFields)
      cells.push_back(text::utf8FromCp437(record.status.*subField.member));
    cells.push_back(text::utf8FromCp437(record.status.storedAliveCharacter));
    addCsvRow(out, cells);
  }
  return out;
}

std::string referenceJson(const std::vector<LoadedRecord>& records) {
  std::string out;
  for (const LoadedRecord& record : records) {
    nlohmann::ordered_json object;
    object["record"] = record.number;
    object["deleted"] = record.deleted;
    object["bbsName"] = nullptr;
    if (record.bbsName) object["bbsName"] = text::utf8FromCp437(*record.bbsName);
    for (const auto& field : ordedit::recordFields)
      object[field.name] = text::utf8FromCp437(record.player.*field.member);
    nlohmann::ordered_json& status = object["status"];
    for (const auto& subField : ordedit::statusSubFields)
      status[subField.name] = text::utf8FromCp437(record.status.*subField.member);
    status[ordedit::storedAliveColumn] = text::utf8FromCp437(record.status.storedAliveCharacter);
    out += object.dump() + "\n";
  }
  return out;
}

class PlayerExportAsBeforeTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;

  std::vector<LoadedRecord> loadedRecords() const {
    const storage::GameDirectory game(dir.prefix());
    const ordedit::NameList list = ordedit::loadNameList(game);
    ordedit::RecordOpeners openers(list);
    std::vector<LoadedRecord> records;
    ordedit::forEachRecord(game, [&](const ordedit::ScannedRecord& scanned) {
      LoadedRecord record{scanned.number, ordedit::isDeletedRecord(scanned.bytes), {}, {}, {}};
      const std::vector<int> entries = openers.entriesOpening(scanned.held);
      if (!entries.empty())
        record.bbsName = list.entries[static_cast<std::size_t>(entries.front() - 1)].bbsName;
      record.player = ordedit::playerFromRecord(scanned.bytes);
      record.status = ordedit::unpackStatusString(record.player.statusString);
      records.push_back(std::move(record));
    });
    return records;
  }

  std::string exported(ExportForm form) const {
    const std::string path = (dir.root() / "export").string();
    {
      cli::ReportOutput output(path);
      ordedit::exportPlayers(storage::GameDirectory(dir.prefix()), form, output);
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// `value` over and over, cut to `width`.
std::string filled(const std::string& value, std::size_t width) {
  std::string text;
  while (text.size() < width) text += value;
  return text.substr(0, width);
}

// A record of `alias` with `value` in every other field: once in the narrow ones, spaces after
// it; over and over in the status string and the tail, so that it is met at every place of a
// word.
std::string recordHolding(const std::string& alias, const std::string& value) {
  std::string record;
  for (const auto& field : ordedit::recordFields) {
    std::string text = field.name == "alias"          ? alias
                       : field.name == "statusString" ? filled(value + "+", 19) + "|"
                       : field.width > 20             ? filled(value + "+", field.width)
                                                      : value.substr(0, field.width);
    text.resize(field.width, ' ');
    record += text;
  }
  return record + "  ";
}

TEST_F(PlayerExportAsBeforeTest, HostileValuesComeOutAsBefore) {
  const std::string hostile[] = {
      std::string("\x01\x1b[2J\x07\x08\x09\x0c\x1f\x7f", 12),  // control bytes
      std::string("\x00x\x00", 3),                             // zero bytes
      "\x80\x81\xb0\xdb\xe0\xfe\xff",                          // CP437 above 127
      "say \"hi\"",                                            // quotes
      "C:\\dir\\",                                             // backslashes
      "`2Green `$x",                                           // colour codes
      "a,b",                                                   // a comma
      "line\r\nend",                                           // a line end
      "",                                                      // empty fields
      "^#+! ",                                                 // the status characters
  };
  std::string nameList;
  std::string players;
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    const std::string alias = "P" + std::to_string(i + 1);
    players += recordHolding(alias, hostile[i]);
    // Every other record is opened by a name-list entry whose bbsName holds the value.
    if (i % 2 == 0) nameList += "Caller " + hostile[i] + " ~" + alias + "\r\n";
  }
  test_support::PlayerFields deleted;
  deleted.alias = "DELETED2";
  players += test_support::playerRecordBytes(deleted);
  players += test_support::playerRecordBytes({}).substr(0, 100);  // a partial last record
  dir.write("namelist.dat", nameList);
  dir.write("players.dat", players);

  const std::vector<LoadedRecord> records = loadedRecords();
  ASSERT_EQ(records.size(), std::size(hostile) + 2);
  EXPECT_EQ(exported(ExportForm::csv), referenceCsv(records));
  EXPECT_EQ(exported(ExportForm::json), referenceJson(records));
}

}  // namespace
