// Level files and start-up: the notice, the backups, loading and saving byte for byte, and
// the stops on files that cannot be loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "monster_session.h"
#include "scripted_terminal.h"

namespace {

using ordmon_test::levelFile;
using ordmon_test::Names;
using ordmon_test::row;
using ordmon_test::runOrdmon;
using test_support::line;
using Keys = std::vector<std::string>;

TEST(OrdmonStartUp, NoticeWaitsForAKey) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"Orc"});
  const auto result = test_support::runSession(ordmon::runOrdmon, {});
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_EQ(row(1), "Ord Mon is backing up monster files to MONSTERS.xa.");
  EXPECT_EQ(row(2), "If an error occurs or you wish to undo changes rename the files.");
  EXPECT_EQ(row(3), "Press any key");
  EXPECT_EQ(console::cursorRow(), 3);
  EXPECT_EQ(console::cursorColumn(), 14);
  EXPECT_FALSE(game.exists("monsters.1a"));  // nothing is copied before the key
  const auto& screen = console::screen();
  struct Colour {
    int column;
    int fg;
  };
  // "Ord Mon " yellow, "is backing up ... to " green, "MONSTERS." light blue, "xa" yellow.
  for (const Colour& c :
       {Colour{1, 14}, Colour{9, 2}, Colour{40, 9}, Colour{49, 14}, Colour{51, 2}}) {
    EXPECT_EQ(console::cellAt(screen, 1, c.column).fg, c.fg) << "column " << c.column;
  }
  EXPECT_EQ(console::cellAt(screen, 2, 1).fg, 2);
}

// The key at the notice is not the first command: "a" there, then q, quits at once.
TEST(OrdmonStartUp, NoticeKeyIsNotACommand) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"Orc"});
  const auto result = test_support::runSession(ordmon::runOrdmon, {"a", "q"});
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.scriptExhausted);
}

// Every level is copied exactly, whatever it holds; level 12 is edited like the others, so it
// is backed up like them.
TEST(OrdmonStartUp, BacksUpEveryLevelTwelveIncluded) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"Orc"});
  for (int level = 2; level <= 12; ++level)
    game.write("monsters." + std::to_string(level),
               "raw " + std::to_string(level) + std::string("\0\x1A\r\n\xFF", 5) + "no end");
  const auto result = runOrdmon({"q"});
  EXPECT_EQ(result.status, 0);
  for (int level = 1; level <= 12; ++level) {
    const std::string name = "monsters." + std::to_string(level);
    ASSERT_TRUE(game.exists(name + "a")) << name;
    EXPECT_EQ(game.read(name + "a"), game.read(name)) << name;
  }
}

// A missing level file is only reported by its copy; the program goes on.
TEST(OrdmonStartUp, MissingBackupSourceDoesNotStop) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"Orc"});
  std::filesystem::remove(game.game() / "monsters.5");
  const auto result = runOrdmon({"q"});
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(game.exists("monsters.5a"));
  EXPECT_TRUE(game.exists("monsters.6a"));
}

// Files as found are loaded, then saved back with "s" in the editor's own form.
TEST(OrdmonLevelFiles, LoadThenSave) {
  struct Case {
    const char* what;
    std::string file;
    Names names;
  };
  const std::vector<Case> cases{
      {"own form", levelFile({"Goblin", "Troll", "Orc"}), {"Goblin", "Troll", "Orc"}},
      {"count without spaces", "3\r\nGoblin\r\nTroll\r\nOrc\r\n", {"Goblin", "Troll", "Orc"}},
      {"count after one space", " 3\r\nGoblin\r\nTroll\r\nOrc\r\n", {"Goblin", "Troll", "Orc"}},
      {"no line end after the last name", " 2 \r\nGoblin\r\nTroll", {"Goblin", "Troll"}},
      {"spaces around names are lost", " 2 \r\n  Goblin  \r\nTroll \r\n", {"Goblin", "Troll"}},
      {"comma splits a name",
       " 3 \r\nBig, Bad Wolf\r\nTroll\r\nOrc\r\n",
       {"Big", "Bad Wolf", "Troll"}},
      {"names past the count are dropped", " 1 \r\nGoblin\r\nTroll\r\n", {"Goblin"}},
      {"0x1A ends the file",
       " 1 \r\nGoblin\r\n\x1A"
       "Troll\r\n",
       {"Goblin"}},
      {"count 0", " 0 \r\n", {}},
      {"negative count", "-3 \r\nGoblin\r\n", {}},
      {"negative count too large for an int", "-21111111111 \r\nGoblin\r\n", {}},
      {"count 60", levelFile(ordmon_test::numberedNames(60)), ordmon_test::numberedNames(60)},
  };
  for (const Case& c : cases) {
    test_support::GameDirectory game;
    ordmon_test::writeLevels(game, {});
    game.write("monsters.1", c.file);
    const auto result = runOrdmon({"s", "q"});
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(game.read("monsters.1"), levelFile(c.names)) << c.what;
    EXPECT_EQ(game.read("monsters.1a"), c.file) << c.what;
  }
}

// A name typed in double quotes may hold a comma; it is saved in quotes, so the next load reads
// it whole and keeps the last monster of the level. Other names are written bare.
TEST(OrdmonLevelFiles, ANameWithACommaSurvivesASave) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"Goblin", "Troll"});
  EXPECT_EQ(runOrdmon(Keys{"a"} + line("\"Rat, Sewer\"") + Keys{"s", "q"} + line("n")).status, 0);
  EXPECT_EQ(game.read("monsters.1"), " 3 \r\nGoblin\r\nTroll\r\n\"Rat, Sewer\"\r\n");
  EXPECT_EQ(runOrdmon({"s", "q"}).status, 0);  // loaded and saved again: the same bytes
  EXPECT_EQ(game.read("monsters.1"), " 3 \r\nGoblin\r\nTroll\r\n\"Rat, Sewer\"\r\n");
}

TEST(OrdmonLevelFiles, SavedBytes) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"Goblin", "Troll"});
  EXPECT_EQ(runOrdmon(Keys{"a"} + line("Orc") + Keys{"s", "q"} + line("n")).status, 0);
  EXPECT_EQ(game.read("monsters.1"), std::string(" 3 \r\nGoblin\r\nTroll\r\nOrc\r\n"));
}

// Files that cannot be loaded stop the program with the error, and nothing is written.
TEST(OrdmonLevelFiles, LoadErrorsStop) {
  test_support::GameDirectory game;
  struct Case {
    const char* what;
    const char* level;
    std::string file;  // empty: the file is missing
    Keys keys;
    std::string message;
  };
  const std::vector<Case> cases{
      {"missing level 1", "monsters.1", "", {}, "File not found"},
      {"missing level 12", "monsters.12", "", {"<"}, "File not found"},
      {"fewer names than the count",
       "monsters.1",
       " 3 \r\nGoblin\r\nTroll\r\n",
       {},
       "Input past end of file"},
      {"0x1A before the count's last name",
       "monsters.1",
       " 2 \r\nGoblin\r\n\x1ATroll\r\n",
       {},
       "Input past end of file"},
      {"count above 60",
       "monsters.1",
       levelFile(ordmon_test::numberedNames(61)),
       {},
       "Too many monsters in " + game.prefix() + "monsters.1"},
      {"count 60.5",
       "monsters.1",
       " 60.5 \r\n",
       {},
       "Too many monsters in " + game.prefix() + "monsters.1"},
  };
  for (const Case& c : cases) {
    ordmon_test::writeLevels(game, {"Orc"});
    if (c.file.empty()) {
      std::filesystem::remove(game.game() / c.level);
    } else {
      game.write(c.level, c.file);
    }
    const auto result = runOrdmon(c.keys + Keys{"x"});
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_FALSE(result.scriptExhausted) << c.what;
    const std::string& report = console::state().stopReport;
    EXPECT_TRUE(report.starts_with(c.message + " in module ORDMON")) << c.what << ": " << report;
    EXPECT_NE(result.screen.find("Hit any key to return to system"), std::string::npos) << c.what;
    if (!c.file.empty()) {
      EXPECT_EQ(game.read(c.level), c.file) << c.what;
    }
  }
}

TEST(OrdmonStartUp, MissingInfoDatStops) {
  test_support::GameDirectory game;
  std::filesystem::remove(game.root() / "info.dat");
  const auto result = test_support::runSession(ordmon::runOrdmon, {"x"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(console::state().stopReport.starts_with("File not found in module ORDMON"));
}

}  // namespace
