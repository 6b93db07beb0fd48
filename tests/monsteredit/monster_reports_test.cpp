// ordmon check and export on small games: one level file for each finding, and the export
// read back name by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fatal_error.h"
#include "monster_check.h"
#include "monster_export.h"
#include "session.h"

namespace {

// file, place, number, kind
using Found = std::tuple<std::string, std::string, long, std::string>;

// Plants level files with chosen bytes, runs the checker or the export over the game and reads
// back the report they wrote. Each test starts from twelve clean levels of two names, so findings
// come only from the bytes it plants. The check method turns the JSON report into tuples that can
// be compared exactly, while the text form and the exports are compared as written. Outputs live
// in inner blocks, so that they are finished before the report is read.
class MonsterReportsTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  void SetUp() override {
    for (int level = 1; level <= 12; ++level)
      dir.write("monsters." + std::to_string(level), " 2 \r\nGoblin\r\nTroll\r\n");
  }
  // Lies beside the game directory rather than in it, so the report is not among the files being
  // checked.
  std::string reportPath() const { return (dir.root() / "report.txt").string(); }
  std::string readReport() const {
    std::ifstream in(reportPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<Found> check() {
    {
      cli::ReportOutput output(reportPath());
      // True asks for JSON lines. The report refers to the output, so it is declared after it and
      // destroyed before it.
      cli::FindingReport report(output, true, ordmon::monsterFindingKinds);
      ordmon::checkLevelFiles(storage::GameDirectory(dir.prefix()), report);
      report.finish("");
    }
    std::vector<Found> found;
    std::istringstream lines(readReport());
    for (std::string line; std::getline(lines, line);) {
      const auto object = nlohmann::json::parse(line);
      // A finding about a whole file, such as a missing level, has no line; it becomes an empty
      // place and number 0.
      const bool hasLine = object.contains("line");
      // Holds the checker to its published list: a kind it reports must be named in
      // monsterFindingKinds.
      EXPECT_NE(std::ranges::find(ordmon::monsterFindingKinds, object["finding"].get<std::string>(),
                                  &cli::FindingKind::name),
                ordmon::monsterFindingKinds.end())
          << line;
      found.emplace_back(object["file"], hasLine ? "line" : "",
                         hasLine ? object["line"].get<long>() : 0, object["finding"]);
    }
    return found;
  }
};

// One finding for each cause: a count line that is no number is not a count mismatch as well,
// and a count above 60 is not also a list of too many names.
TEST_F(MonsterReportsTest, EachFindingFromALevelFileOfItsOwn) {
  const auto names = [](int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines += "M" + std::to_string(i) + "\r\n";
    return lines;
  };
  struct Case {
    const char* what;
    std::string bytes;  // of monsters.5; "-": the file is missing
    std::vector<Found> expected;
  };
  const std::string f = "monsters.5";
  const Case cases[] = {
      {"clean: a count without its spaces, and an empty list", "2\r\nA\r\nB\r\n", {}},
      {"an empty list", " 0 \r\n", {}},
      {"more names than the count", " 1 \r\nA\r\nB\r\n", {{f, "line", 1, "count-mismatch"}}},
      {"fewer names than the count", " 3 \r\nA\r\n", {{f, "line", 1, "count-mismatch"}}},
      {"a comma splits a name",
       " 2 \r\nBig, Bad Wolf\r\nOrc\r\n",
       {{f, "line", 1, "count-mismatch"}}},
      {"a line feed alone joins two names",
       " 3 \r\nA\nB\r\nC\r\n",
       {{f, "line", 1, "count-mismatch"}}},
      {"an empty name", " 3 \r\nA\r\n\r\nC\r\n", {{f, "line", 3, "empty-name"}}},
      {"a control byte in a name", " 2 \r\nA\r\nB\x1b[2J\r\n", {{f, "line", 3, "control-byte"}}},
      {"a count above 60, with as many names",
       " 61 \r\n" + names(61),
       {{f, "line", 1, "too-many-monsters"}}},
      {"more than 60 names", " 60 \r\n" + names(61), {{f, "", 0, "too-many-names"}}},
      {"a count line of letters", "abc\r\nGoblin\r\n", {{f, "line", 1, "count-line"}}},
      {"a count line that reads as its names", "2x\r\nA\r\nB\r\n", {{f, "line", 1, "count-line"}}},
      {"no count line", "", {{f, "line", 1, "count-line"}}},
      {"a count beyond single precision", "1E39\r\nA\r\n", {{f, "line", 1, "count-line"}}},
      {"missing", "-", {{f, "", 0, "missing-level"}}},
  };
  for (const Case& c : cases) {
    // Removed first so that the "-" case really has no file; the other cases write it anew.
    std::filesystem::remove(dir.game() / f);
    if (c.bytes != "-") dir.write(f, c.bytes);
    EXPECT_EQ(check(), c.expected) << c.what;
  }
}

TEST_F(MonsterReportsTest, TheTextFormSaysTheCauseAndWhatTheEditorDoesInWholeWords) {
  // Four levels, each with another cause, and the other eight stay clean, which gives the 4
  // findings of the last line. Here "abc" reads as 0, so the one name lies beyond the count.
  dir.write("monsters.2", "abc\r\nGoblin\r\n");
  dir.write("monsters.3", " 3 \r\nA\r\n");
  dir.write("monsters.4", " 1 \r\nBig, Bad Wolf\r\n");
  // Read as 99 this is above 60, so the message speaks of the refusal and not of the single name
  // in the file.
  dir.write("monsters.5", "99x\r\nA\r\n");
  {
    cli::ReportOutput output(reportPath());
    cli::FindingReport report(output, false, ordmon::monsterFindingKinds);
    ordmon::checkLevelFiles(storage::GameDirectory(dir.prefix()), report);
    EXPECT_EQ(report.finish("monsters.1 to monsters.12"), cli::checkFoundStatus);
  }
  EXPECT_EQ(readReport(),
            "monsters.2 line 1: the count line \"abc\" is not a number; the editor reads it as 0, "
            "but the file holds 1 name: the names after the counted ones are lost on the next "
            "save\n"
            "monsters.3 line 1: the count line says 3 but the file holds 1 name; the editor stops "
            "with Input past end of file\n"
            "monsters.4 line 1: the count line says 1 but the file holds 2 names (line 2 holds a "
            "comma, which makes two names of it); the names after the counted ones are lost on "
            "the next save\n"
            "monsters.5 line 1: the count line \"99x\" is not a number; the editor reads it as "
            "99, more than 60, and refuses the file\n"
            "check: 4 findings in monsters.1 to monsters.12\n");
}

TEST_F(MonsterReportsTest, ExportReadsBackNameByName) {
  // The literal is split after \x81 because a hex escape takes in each hex digit that follows, and
  // the b and e of "ber" are hex digits.
  dir.write("monsters.3",
            " 3 \r\n`4Red \x81"
            "ber\r\n\"Big, Bad\"\r\nSay \"hi\"\r\n");
  {
    cli::ReportOutput output(reportPath());
    ordmon::exportMonsters(storage::GameDirectory(dir.prefix()), false, output);
  }
  // Byte 81 comes out as u umlaut in UTF-8, and `4 passes through unchanged. The quotes around
  // "Big, Bad" belong to the level file; the CSV adds its own because of the comma. The quotes in
  // Say "hi" are part of the name, so they are doubled.
  const std::string csv = readReport();
  EXPECT_TRUE(csv.starts_with("level,number,name\r\n1,1,Goblin\r\n1,2,Troll\r\n2,1,Goblin\r\n"));
  EXPECT_NE(csv.find("3,1,`4Red \xc3\xbc"
                     "ber\r\n3,2,\"Big, Bad\"\r\n3,3,\"Say \"\"hi\"\"\"\r\n"),
            std::string::npos)
      << csv;
  {
    // Writes to the same path as the CSV, which has to be replaced as a whole: a leftover CSV row
    // would not parse as JSON below.
    cli::ReportOutput output(reportPath());
    ordmon::exportMonsters(storage::GameDirectory(dir.prefix()), true, output);
  }
  std::istringstream lines(readReport());
  std::vector<nlohmann::json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
  // Eleven levels of two names and level 3 with three make 25 rows. Levels 1 and 2 fill rows 0 to
  // 3, so level 3 begins at row 4.
  ASSERT_EQ(rows.size(), 11 * 2 + 3u);
  EXPECT_EQ(rows[4], nlohmann::json({{"level", 3},
                                     {"number", 1},
                                     {"name",
                                      "`4Red \xc3\xbc"
                                      "ber"}}));
  EXPECT_EQ(rows[5]["name"], "Big, Bad");
}

TEST_F(MonsterReportsTest, ExportWritesNothingWhenALevelCannotBeRead) {
  // The last level is the one removed, so eleven levels read well before the failure; an export
  // that wrote as it went would already have spoiled the old file.
  std::filesystem::remove(dir.game() / "monsters.12");
  dir.write("out.csv", "yesterday's export");
  const std::string out = (dir.game() / "out.csv").string();
  {
    cli::ReportOutput output(out);
    EXPECT_THROW(ordmon::exportMonsters(storage::GameDirectory(dir.prefix()), false, output),
                 base::FatalError);
  }
  // Checked after the block, so that the output's destructor has run and is shown to leave the old
  // export alone too.
  EXPECT_EQ(dir.read("out.csv"), "yesterday's export");
}

}  // namespace
