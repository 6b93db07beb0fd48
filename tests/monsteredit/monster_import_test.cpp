// ordmon import on a small game: an export given back untouched changes nothing; each level's
// list given back is made through the editor's rules and saved with the others in one save;
// a refused row writes nothing; the dry run's listing.
#include "monster_import.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_line.h"
#include "csv.h"
#include "fatal_error.h"
#include "level_file.h"
#include "monster_export.h"
#include "monster_session.h"
#include "session.h"
#include "utf8_csv.h"

namespace {

using ordmon_test::levelFile;

// Feeds CSV and JSON to the import on a small game and checks the status, both output streams and
// the bytes of the level files. Input comes from a real export or from heldLevels and csvOf, which
// build the same text from UTF-8 names, so that a test edits one level's list and imports the
// result. Level 3 holds names that need conversion or quoting, and level 5 an odd count line.
// Those two files, with the absence of backups, are how expectNothingWritten tells that no save
// took place.
class MonsterImportTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  // CP437 names, a quoted name with a comma that the editor stored, a double quote inside.
  const std::string level3 = levelFile({"Rat", "Cr\x88pe Slime", "\"Orc, Jr\"", "b\"x"});
  // A save would write an empty list as " 0 ", so these bytes also show whether the file was
  // rewritten.
  const std::string level5 = " -2 \r\n";  // loads as no names

  void SetUp() override {
    ordmon_test::writeLevels(dir, {"Goblin"});
    dir.write("monsters.3", level3);
    dir.write("monsters.5", level5);
  }

  std::string exported(bool json, text::CsvCells cells = text::CsvCells::exact) const {
    const std::string file = (dir.root() / "export").string();
    {
      // The inner block ends the output's life before the file is read back.
      cli::ReportOutput output(file);
      ordmon::exportMonsters(storage::GameDirectory(dir.prefix()), json, output, cells);
    }
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  Run import(const std::string& input, bool json = false, bool dryRun = false,
             bool spreadsheet = false) {
    const std::string file = (dir.root() / "import").string();
    // The stream is a temporary, closed at the end of this statement, so the import finds the
    // whole file. Binary mode keeps the CR LF pairs as given.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << input;
    cli::CommandLineChoice choice;
    choice.file = file;
    choice.json = json;
    choice.dryRun = dryRun;
    choice.spreadsheet = spreadsheet;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = ordmon::runImport(
        {choice, storage::GameDirectory(dir.prefix()), ordmon::monsterFiles, "import"});
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
  }

  // A save would leave the former level 3 in monsters.3a and a generation under backups, so
  // neither may exist.
  void expectNothingWritten() const {
    EXPECT_EQ(dir.read("monsters.3"), level3);
    EXPECT_EQ(dir.read("monsters.5"), level5);
    EXPECT_FALSE(dir.exists("monsters.3a"));
    EXPECT_FALSE(dir.exists("backups"));
  }
};

using Levels = std::array<std::vector<std::string>, 12>;

// The fixture's names, level by level, in UTF-8.
Levels heldLevels() {
  Levels levels;
  for (int level = 1; level <= 12; ++level) levels[level - 1] = {"Level" + std::to_string(level)};
  levels[0] = {"Goblin"};
  // These are the names as loaded: CP437 byte 88 has become C3 AA, and the quotes around "Orc, Jr"
  // are gone because they only enclosed the comma. The quote inside b"x is part of the name.
  levels[2] = {"Rat", "Cr\xc3\xaape Slime", "Orc, Jr", "b\"x"};
  levels[4] = {};
  return levels;
}

// An export's CSV of the levels.
std::string csvOf(const Levels& levels) {
  // Numbers start again at 1 in each level, and a level without names gets no row at all, as level
  // 5 here.
  std::string csv = "level,number,name\r\n";
  for (std::size_t level = 0; level < levels.size(); ++level)
    for (std::size_t i = 0; i < levels[level].size(); ++i)
      test_support::addCsvRow(csv,
                              {std::to_string(level + 1), std::to_string(i + 1), levels[level][i]});
  return csv;
}

TEST_F(MonsterImportTest, AnUntouchedExportChangesNothingAndWritesNothing) {
  for (const bool json : {false, true}) {
    const Run run = import(exported(json), json);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "monsters.1 to monsters.12: nothing to change\n");
    expectNothingWritten();
  }
  // The spreadsheet-safe export must alter names that begin like a formula, and the import has to
  // be told so to turn them back. Level 3 no longer holds the fixture's bytes, so only the message
  // is checked.
  dir.write("monsters.3", levelFile({"-1 Bat", "=Cmd"}));
  const Run safe = import(exported(false, text::CsvCells::spreadsheetSafe), false, false, true);
  EXPECT_EQ(safe.out, "monsters.1 to monsters.12: nothing to change\n") << safe.err;
}

TEST_F(MonsterImportTest, EachLevelIsMadeByTheEditorsRulesAndAllAreSavedAtOnce) {
  Levels levels = heldLevels();
  // Shows that csvOf writes what the export writes, so the inputs built with it differ from an
  // export only by the edits made.
  EXPECT_EQ(csvOf(levels), exported(false));
  // Four names become two: number 1 is renamed, number 2 stays and the last two are deleted.
  levels[2] = {"Giant Rat", "Cr\xc3\xaape Slime"};
  levels[4] = {"Imp", "Sixteen letters!"};  // added names have no bound of 15
  const Run run = import(csvOf(levels));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("monsters.3"), levelFile({"Giant Rat", "Cr\x88pe Slime"}));
  EXPECT_EQ(dir.read("monsters.5"), levelFile({"Imp", "Sixteen letters!"}));
  EXPECT_EQ(dir.read("monsters.3a"), level3);
  std::size_t generations = 0;
  // Two levels changed, yet one generation directory is expected: both went into the same save.
  for (const auto& entry : std::filesystem::directory_iterator(dir.game() / "backups"))
    generations += entry.is_directory() ? 1 : 0;
  EXPECT_EQ(generations, 1u);
}

TEST_F(MonsterImportTest, ARefusedRowWritesNothing) {
  const auto withLevel3 = [](std::vector<std::string> names) {
    Levels levels = heldLevels();
    levels[2] = std::move(names);
    return csvOf(levels);
  };
  const std::string csv = csvOf(heldLevels());
  struct Case {
    const char* what;
    std::string input;
    std::string error;  // standard error
  };
  // Rows count from the header as row 1. Goblin is row 2, Level2 row 3 and level 3 starts at row
  // 4, so its second name is row 5. The unedited levels end at row 15, which makes an appended row
  // number 16. A level cut to none has no row to point at, so its message names the file.
  const Case cases[] = {
      {"a rename past 15 characters", withLevel3({"Rat", "Sixteen letters!"}),
       "ordmon import: row 5: name: A monster's new name has 1 to 15 characters.\n"},
      {"a name the editor could not have given", withLevel3({"Rat", "b,\"x"}),
       "ordmon import: row 5: name: The name holds a comma, which ends a name typed without "
       "quotes; the game would read two names.\n"},
      {"a level cut to none", withLevel3({}),
       "ordmon import: monsters.3: Must have at least one monster in the file.\n"},
      {"a number out of order", csv + "12,3,Imp\r\n",
       "ordmon import: row 16: number: 3 where the next of level 12 is 2\n"},
      {"a level before the one above", csv + "1,2,Imp\r\n",
       "ordmon import: row 16: level: 1 comes after level 12 (rows go in the order export "
       "writes them)\n"},
      {"no level", csv + "13,1,Imp\r\n", "ordmon import: row 16: level: No level 13 (1 to 12)\n"},
  };
  // The cases share one game without a reset, which works because each must leave it untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run run = import(c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
    expectNothingWritten();
  }
}

TEST_F(MonsterImportTest, ADryRunListsEachChangedNameAndWritesNothing) {
  Levels levels = heldLevels();
  // One name for four: the first place is a rename and places 2 to 4 are deletions, listed under
  // their old numbers and in UTF-8. With level 3 down to one row, the name added to level 5 lands
  // on row 6.
  levels[2] = {"Giant Rat"};
  levels[4] = {"`4Imp"};
  const Run run = import(csvOf(levels), false, true);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "monsters.3:\n"
            "  1: \"Rat\" -> \"Giant Rat\" (row 4)\n"
            "  2: deleted \"Cr\xc3\xaape Slime\"\n"
            "  3: deleted \"Orc, Jr\"\n"
            "  4: deleted \"b\"x\"\n"
            "monsters.5:\n"
            "  1: added \"`4Imp\" (row 6)\n"
            "2 of 12 levels changed (dry run, nothing written)\n");
  expectNothingWritten();
}

}  // namespace
