// ordedit import on small games: an export given back untouched changes nothing and writes
// nothing; changed values are saved all together after one backup, or none when a row is
// refused; the dry run's listing; and rows of the wrong shape, each refused with its row.
#include "player_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "csv_reader.h"
#include "fatal_error.h"
#include "player_export.h"
#include "player_file.h"
#include "player_records.h"
#include "report_output.h"
#include "session.h"
#include "utf8_csv.h"

namespace {

using test_support::PlayerFields;
using test_support::playerRecordBytes;

PlayerFields playerNamed(const std::string& alias) {
  PlayerFields fields;
  fields.alias = alias;
  return fields;
}

class PlayerImportTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  // The literals are split after \x82 because a hex escape takes in all hex digits that follow,
  // and the "e" would become part of it. The byte is an e with an acute accent in CP437, which
  // export writes as the UTF-8 bytes C3 A9.
  std::string nameList =
      "Ren\x82"
      "e Roux ~Ren\x82"
      "e\r\nBob Jones ~Bobby\r\nCara ~Cara\r\n";
  // The bytes SetUp writes, kept so that tests can compare the file on disk with what it held
  // before an import.
  std::string players;

  void SetUp() override {
    PlayerFields renee = playerNamed(
        "Ren\x82"
        "e");
    // The comma and the quotes make the CSV writer quote this field, so the round trip covers
    // quoting as well.
    renee.guardName = "Bo,\"b\"";
    renee.weapon = "c";         // stored in lower case by some other writer
    renee.closetFights = "-1";  // read as "0"
    // The first character is a blank, which reads as "Y" for canAttemptEscape. The dry run test
    // sets that value to "N" and expects "!" in its place.
    renee.statusString = " ^ +!43 75x!+ ++12 |";
    PlayerFields bobby = playerNamed("Bobby");
    bobby.recordTail = "=cmd|' /C calc'!A0";  // a spreadsheet would take it for a formula
    // The records in order: 1 Renée, 2 Bobby, 3 deleted, 4 Cara, 5 Lonely. Data row n of an export
    // is record n, and the header is row 1 of the file, so messages name record 2 as row 3.
    players = playerRecordBytes(renee) + playerRecordBytes(bobby) +
              playerRecordBytes(playerNamed("DELETED2")) + playerRecordBytes(playerNamed("Cara")) +
              playerRecordBytes(playerNamed("Lonely"));  // no name-list entry opens it
    dir.write("namelist.dat", nameList);
    dir.write("players.dat", players);
  }

  std::string path(const std::string& name) const { return (dir.root() / name).string(); }

  std::string exported(ordedit::ExportForm form) const {
    const std::string file = path("export");
    {
      // The inner scope ends the life of the output before the file is read back, so what was
      // written is complete by then.
      cli::ReportOutput output(file);
      ordedit::exportPlayers(storage::GameDirectory(dir.prefix()), form, output);
    }
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  // Imports `input` (written to a file) with the choice's form.
  Run import(const std::string& input, bool json = false, bool dryRun = false,
             bool spreadsheet = false) {
    // Binary mode keeps CR LF and bytes above 127 as given, and the file is emptied first since
    // every import uses the same path.
    std::ofstream(path("import"), std::ios::binary | std::ios::trunc) << input;
    cli::CommandLineChoice choice;
    choice.file = path("import");
    choice.json = json;
    choice.dryRun = dryRun;
    choice.spreadsheet = spreadsheet;
    // Both captures must be ended before the next import starts its own. Catching FatalError below
    // makes sure of that when the import fails as a whole.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const storage::GameDirectory game(dir.prefix());
    int status = 0;
    std::string error;
    try {
      // runImport is called directly, so a FatalError has to be turned here into a status and a
      // message. Refused rows come back as status 1, while such an error gives
      // subcommandErrorStatus.
      status = ordedit::runImport({choice, game, ordedit::playerFiles, "import"});
    } catch (const base::FatalError& fatal) {  // as runSubcommand reports it
      status = cli::subcommandErrorStatus;
      error = fatal.what();
    }
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr() + error};
  }

  // The backups directory must not exist at all: a refused import or a dry run has to stop before
  // the backup, not just before the save.
  void expectNothingWritten() const {
    EXPECT_EQ(dir.read("namelist.dat"), nameList);
    EXPECT_EQ(dir.read("players.dat"), players);
    EXPECT_FALSE(dir.exists("namelist.fbl"));
    EXPECT_FALSE(dir.exists("backups"));
  }

  // Each generation is a directory under backups. The iterator throws if backups does not exist,
  // so call this only after an import that saved.
  std::size_t generations() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.game() / "backups"))
      count += entry.is_directory() ? 1 : 0;
    return count;
  }
};

// The CSV with column `column` of data row `row` (from 1; 0 is the header) replaced by `value`,
// read and written again by the project's own CSV reader and writer.
std::string withCell(const std::string& csv, std::size_t row, const std::string& column,
                     const std::string& value) {
  const std::vector<std::string> header = ordedit::exportHeader();
  // An unknown column name gives the header's size as its place, and fields.at() then throws
  // instead of changing the wrong cell.
  const auto place =
      static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin());
  text::CsvReader reader(csv);
  std::string out;
  for (std::vector<std::string> fields; reader.next(fields);) {
    // The reader counts the header as row 1, so one is taken off to make it row 0. A row number
    // past the end changes nothing.
    if (static_cast<std::size_t>(reader.row() - 1) == row) fields.at(place) = value;
    test_support::addCsvRow(out, fields);
  }
  return out;
}

TEST_F(PlayerImportTest, AnUntouchedExportChangesNothingAndWritesNothing) {
  struct Case {
    const char* form;
    ordedit::ExportForm exportForm;
    bool json;
    bool spreadsheet;
  };
  const Case cases[] = {
      {"csv", ordedit::ExportForm::csv, false, false},
      {"spreadsheet csv", ordedit::ExportForm::spreadsheetCsv, false, true},
      {"json", ordedit::ExportForm::json, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const Run run = import(exported(c.exportForm), c.json, false, c.spreadsheet);
    EXPECT_EQ(run.status, 0) << run.err;
    // Values are compared as they are read, not as bytes: the stored "-1" is exported as "0" and
    // the lower-case weapon in upper case, and neither may count as a change when it comes back.
    EXPECT_EQ(run.out, "players.dat: nothing to change\n");
    EXPECT_EQ(run.err, "");
    expectNothingWritten();
  }
  // A spreadsheet-safe export given back as plain CSV keeps its marks: they are values changed.
  EXPECT_EQ(import(exported(ordedit::ExportForm::spreadsheetCsv)).status, 1);
}

TEST_F(PlayerImportTest, ChangedValuesAreSavedTogetherAfterOneBackup) {
  std::string csv = exported(ordedit::ExportForm::csv);
  // Rows 2 and 4 are Bobby and Cara, so the two changes lie in different records with an unchanged
  // one between them.
  csv = withCell(csv, 2, "kills", "12");
  csv = withCell(csv, 4, "weapon", "D");  // upper case, as export prints it
  const Run run = import(csv);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string saved = dir.read("players.dat");
  EXPECT_EQ(test_support::fieldBytes(saved, 2, test_support::killsColumns), "12 ");
  EXPECT_EQ(test_support::fieldBytes(saved, 4, test_support::weaponColumns), "D");
  // Row 1 was not changed, so its record must keep its bytes, among them the "-1" and the
  // lower-case weapon that saving the record would rewrite.
  EXPECT_EQ(saved.substr(0, 240), players.substr(0, 240));
  // The .fbl file holds players.dat as it was before the save.
  EXPECT_EQ(dir.read("players.fbl"), players);
  EXPECT_EQ(generations(), 1u);
  EXPECT_EQ(import(csv).out, "players.dat: nothing to change\n");  // and no second generation
  EXPECT_EQ(generations(), 1u);
}

TEST_F(PlayerImportTest, ARefusedRowInTheMiddleWritesNothing) {
  std::string csv = exported(ordedit::ExportForm::csv);
  // The bad value stands between two good rows. Row 1 has been accepted by the time row 2 is
  // refused, so writing row by row would leave its change behind.
  csv = withCell(csv, 1, "kills", "12");
  csv = withCell(csv, 2, "kills", "1000");
  csv = withCell(csv, 4, "guardName", "Gatekeeper");
  const Run run = import(csv);
  EXPECT_EQ(run.status, 1);
  // The good rows get no message, and the row number counts the header while the record number
  // does not.
  EXPECT_EQ(run.err, "ordedit import: row 3 (record 2): kills: Choose a number from 0 to 999.\n");
  EXPECT_EQ(run.out, "");
  expectNothingWritten();
}

TEST_F(PlayerImportTest, ADryRunListsEachChangedRowsValuesAndWritesNothing) {
  std::string csv = exported(ordedit::ExportForm::csv);
  csv = withCell(csv, 1, "kills", "12");
  csv = withCell(csv, 1, "canAttemptEscape", "N");
  const Run run = import(csv, false, true);
  EXPECT_EQ(run.status, 0) << run.err;
  // Only kills and canAttemptEscape were edited. The status string is listed because
  // canAttemptEscape is stored in its first character, and closetFights because saving the record
  // replaces the stored "-1" with "0 " although its value reads the same.
  EXPECT_EQ(run.out,
            "players.dat record 1 (Ren\xc3\xa9"
            "e), row 2:\n"
            "  statusString: \" ^ +!43 75x!+ ++12 |\" -> \"!^ +!43 75x!+ ++12 |\"\n"
            "  closetFights: \"0\" (stored \"-1\", saved as \"0 \")\n"
            "  kills: \"7\" -> \"12\"\n"
            "  canAttemptEscape: \"Y\" -> \"N\"\n"
            "players.dat: 1 of 5 records changed (dry run, nothing written)\n");
  expectNothingWritten();
}

// Each row of the wrong shape or place is refused with its row; nothing is written.
TEST_F(PlayerImportTest, RowsOfTheWrongShapeAreRefusedWithTheirRow) {
  const std::string csv = exported(ordedit::ExportForm::csv);
  const std::string json = exported(ordedit::ExportForm::json);
  const std::string firstLine = json.substr(0, json.find('\n') + 1);
  const std::string header = csv.substr(0, csv.find("\r\n") + 2);
  // Row 2 runs from the end of the header through its own CR LF. This holds because no field of
  // record 1 contains a CR LF, which would end the search too soon.
  const std::string row2 =
      csv.substr(header.size(), csv.find("\r\n", header.size()) + 2 - header.size());
  struct Case {
    const char* what;
    std::string input;
    bool json;
    std::string error;  // a part of standard error
  };
  // Record numbers have to rise, so a repeated one is refused as coming after itself, and "01" is
  // refused although its value is 1. Two inputs are cut from a good JSON line: one puts a quoted
  // number before the first comma, the other drops everything from the status member on and closes
  // the object again.
  const Case cases[] = {
      {"a header that is not export's", "record,deleted\r\n", false,
       "row 1: is not export's header: it has 2 columns"},
      {"a column renamed", withCell(csv, 0, "kills", "killz"), false,
       "row 1: is not export's header: column 18 is \"killz\" where export writes \"kills\""},
      {"a row cut short", header + "1,false\r\n", false,
       "row 2: has 2 fields where export writes 37"},
      {"a record given twice", header + row2 + row2, false,
       "row 3: record: 1 comes after record 1"},
      {"no record number", withCell(csv, 1, "record", "01"), false,
       "row 2: record: \"01\" is no record number"},
      {"a record past the end", withCell(header + row2, 1, "record", "9"), false,
       "row 2 (record 9): record: players.dat has 5 records"},
      {"the alias of another record", withCell(csv, 2, "alias", "Robert"), false,
       "row 3 (record 2): alias: the record holds \"Bobby\", not \"Robert\""},
      {"a quote never closed", header + "\"1,false\r\n", false, "row 2: a double quote is never"},
      {"not JSON", "{\"record\":1,\n", true, "row 1: is not a JSON object"},
      {"a member export does not write", "{\"x\":1}\n", true, "row 1: has a member \"x\""},
      {"a record number as text", "{\"record\":\"1\"" + firstLine.substr(firstLine.find(',')), true,
       "row 1: has \"record\" that is not a whole number"},
      {"no status object", firstLine.substr(0, firstLine.find(",\"status\"")) + "}\n", true,
       "row 1: has no object \"status\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run run = import(c.input, c.json);
    EXPECT_EQ(run.status, 1) << run.out;
    // Each expected text must follow directly on the program's prefix, so it has to start with the
    // row; the end of the message is left open.
    EXPECT_NE(run.err.find("ordedit import: " + c.error), std::string::npos) << run.err;
    expectNothingWritten();
  }
}

// The input is read up to what an export of the files can hold, and no further.
TEST_F(PlayerImportTest, AnInputLargerThanAnExportCanBeIsAnError) {
  const storage::GameDirectory game(dir.prefix());
  // The bound depends on the game's own files. It has to exceed their real export, or an untouched
  // export could not be given back.
  const std::size_t bound = ordedit::importBound(game);
  EXPECT_GT(bound, exported(ordedit::ExportForm::json).size());
  // One byte over the bound is enough to be refused. The status is 2, that of an error as a whole,
  // and not the 1 of a refused row.
  const Run run = import(std::string(bound + 1, '\n'), true);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("bytes an export of these files can hold"), std::string::npos) << run.err;
  expectNothingWritten();
}

}  // namespace
