// The editor screen: where the entries go, the menu and status rows, and the levels shown
// as the operator pages through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "monster_session.h"

namespace {

using ordmon_test::levelFile;
using ordmon_test::numberedNames;
using ordmon_test::row;
using ordmon_test::runOrdmon;
using Keys = std::vector<std::string>;

// `length` characters of a row from a column on.
std::string entryAt(int rowNumber, int column, std::size_t length) {
  return console::rowText(console::screen(), rowNumber).substr(column - 1, length);
}

TEST(OrdmonScreen, EntriesFillThreeColumnsOfTwenty) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, numberedNames(60));
  const auto result = runOrdmon({});
  ASSERT_TRUE(result.scriptExhausted);
  struct Case {
    int row;
    int column;
    const char* text;
  };
  for (const Case& c : {Case{1, 1, " 1   Name1 "}, Case{20, 1, " 20   Name20 "},
                        Case{1, 25, " 21   Name21 "}, Case{20, 25, " 40   Name40 "},
                        Case{1, 50, " 41   Name41 "}, Case{20, 50, " 60   Name60 "}}) {
    EXPECT_EQ(entryAt(c.row, c.column, std::string(c.text).size()), c.text)
        << "row " << c.row << " column " << c.column;
    EXPECT_EQ(console::cellAt(console::screen(), c.row, c.column + 1).fg, 2);
  }
}

TEST(OrdmonScreen, MenuAndStatusRows) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"`4Orc", "Troll"});
  const auto result = runOrdmon({});
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_EQ(row(1), " 1   Orc");
  EXPECT_EQ(console::cellAt(console::screen(), 1, 6).fg, 4);  // the name's own colour code
  EXPECT_EQ(row(2), " 2   Troll");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(21), "(A)dd a monster (D)elete a monster (E)dit a monster. Level  1.");
  EXPECT_EQ(row(22), "(S)ave changes  (Q)uit edit (<) Prev Level (>) Next Level");
  EXPECT_EQ(row(23), "Color codes: use bacwards apostrophe and 1 2 3 4 5 6 7 8 9 0 ! @ # $ %");
  EXPECT_TRUE(row(24).starts_with("Ord Mon 1.0")) << row(24);
  const auto& screen = console::screen();
  EXPECT_EQ(console::cellAt(screen, 21, 1).fg, 2);   // (
  EXPECT_EQ(console::cellAt(screen, 21, 2).fg, 14);  // A
  // The legend shows each code character in the colour it selects.
  const std::string legend = "1234567890!@#$%";
  const std::vector<int> colours{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const int column = 42 + 2 * static_cast<int>(i);
    EXPECT_EQ(console::cellAt(screen, 23, column).ch, legend[i]);
    EXPECT_EQ(console::cellAt(screen, 23, column).fg, colours[i]) << legend[i];
  }
  // The status row stays open: the cursor waits right after it.
  EXPECT_EQ(console::cursorRow(), 24);
  EXPECT_GT(console::cursorColumn(), 12);
}

TEST(OrdmonScreen, LevelsWrapAround) {
  struct Case {
    Keys keys;
    const char* level;
    const char* firstEntry;
  };
  for (const Case& c :
       {Case{{"<"}, "Level  12.", " 1   Level12"}, Case{{"<", ">"}, "Level  1.", " 1   One"},
        Case{{">", ">"}, "Level  3.", " 1   Level3"},
        Case{{"<", "<"}, "Level  11.", " 1   Level11"}}) {
    test_support::GameDirectory game;
    ordmon_test::writeLevels(game, {"One"});
    const auto result = runOrdmon(c.keys);
    ASSERT_TRUE(result.scriptExhausted) << c.level;
    EXPECT_TRUE(row(21).ends_with(c.level)) << row(21);
    EXPECT_EQ(row(1), c.firstEntry) << c.level;
    EXPECT_EQ(row(2), "") << c.level;
  }
}

// A name typed with a comma is saved in quotes, so it comes back whole on the next load.
TEST(OrdmonScreen, CommaInANameSurvivesAReload) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"Goblin"});
  const Keys keys = Keys{"a"} + test_support::line("\"Big, Bad Wolf\"") + Keys{"s", ">"} +
                    test_support::line("n") + Keys{"<"};
  const auto result = runOrdmon(keys);
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_EQ(game.read("monsters.1"), " 2 \r\nGoblin\r\n\"Big, Bad Wolf\"\r\n");
  EXPECT_EQ(row(1), " 1   Goblin");
  EXPECT_EQ(row(2), " 2   Big, Bad Wolf");
  EXPECT_EQ(row(3), "");
}

}  // namespace
