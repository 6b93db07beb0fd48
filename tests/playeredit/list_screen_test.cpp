// The player list screen in whole sessions on the scripted terminal: its heading and
// columns, the pages, and what each answer does.
#include "list_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "gamedir.h"
#include "keyboard.h"
#include "session.h"

namespace {

using ordedit::NameEntry;
using test_support::line;
using test_support::runSession;

// The question is 68 characters long, which the cursor check in the first test builds on.
const std::string question = "What is the number to edit (0 to exit, -1 to redisplay entire list)?";

// What the last run of the list screen gave.
std::optional<NameEntry> chosen;
int selectedEntry = -1;
int keysTypedAhead = 0;  // keys already pending when the screen starts

// Each session runs this as its program. It takes no arguments, so the number of typed-ahead keys
// comes in, and the pick goes out, through the variables above.
int listOnce() {
  ordedit::EditorState state;
  state.game = storage::GameDirectory(storage::readGameDirectory(std::nullopt));
  // A digit is used because a 9 that was not dropped would join the number typed later and change
  // the pick.
  for (int i = 0; i < keysTypedAhead; ++i) console::state().pendingKeys.emplace_back("9");
  chosen = ordedit::showPlayerList(state);
  selectedEntry = state.selectedEntry;
  return 0;
}

using test_support::row;

int colourAt(int r, int c) {
  return console::cellAt(console::screen(), r, c).fg;
}

// An entry line as the screen shows it: number, bbsName from column 7, alias from column 31.
std::string entryLine(int number, const std::string& bbsName, const std::string& alias) {
  std::string text = " " + std::to_string(number);
  text.resize(6, ' ');
  text += bbsName;
  // resize cuts as well as pads: a name over 24 characters would lose its end, so the test of a
  // wide name builds its rows itself.
  text.resize(30, ' ');
  return text + alias;
}

std::string playerLine(int number) {
  return entryLine(number, "Player " + std::to_string(number), "Alias " + std::to_string(number));
}

// gtest builds a new fixture for each test, so each has its own game directory. The variables
// above outlive a test, which is why SetUp puts them back.
class ListScreenTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  void SetUp() override {
    chosen.reset();
    selectedEntry = -1;
    keysTypedAhead = 0;
  }
  // Replaces namelist.dat with count lines such as "Player 3 ~Alias 3". The space before the tilde
  // belongs to the separator and not to the name. With 0 the file is there but empty.
  void writePlayers(int count) const {
    std::string bytes;
    for (int k = 1; k <= count; ++k)
      bytes += "Player " + std::to_string(k) + " ~Alias " + std::to_string(k) + "\r\n";
    dir.write("namelist.dat", bytes);
  }
};

TEST_F(ListScreenTest, HeadingEntriesAndQuestionInTheirColumnsAndColours) {
  writePlayers(12);
  // With no keys scripted the session stops at the first one asked for, and the screen stays as it
  // was for the checks below.
  const auto result = runSession(listOnce, {});
  ASSERT_TRUE(result.scriptExhausted);  // waiting for the answer
  EXPECT_NE(row(1).find("Player editor for Ordwick"), std::string::npos);
  EXPECT_EQ(row(4), "#     BBS Name                Alias");
  EXPECT_EQ(row(5), std::string(46, '+'));
  EXPECT_EQ(row(6), " 0    Exit this program.      Bye-Bye");
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(row(6 + k), playerLine(k)) << k;
  EXPECT_EQ(row(19), " 13   View deleted accounts");
  EXPECT_EQ(row(20), question);
  EXPECT_EQ(console::cursorRow(), 20);
  // A blank follows the question's 68 characters, so typing starts in column 70.
  EXPECT_EQ(console::cursorColumn(), static_cast<int>(question.size()) + 2);
  struct Expected {
    int row, column, colour;
  };
  for (const Expected& e :
       {Expected{4, 1, 2}, Expected{5, 1, 2}, Expected{6, 2, 14}, Expected{7, 2, 14},
        Expected{7, 7, 14}, Expected{7, 31, 14}, Expected{18, 3, 14}, Expected{19, 2, 14},
        Expected{19, 7, 14}, Expected{20, 1, 2}})
    EXPECT_EQ(colourAt(e.row, e.column), e.colour) << e.row << "," << e.column;
}

TEST_F(ListScreenTest, NamesShowInTheirOwnColoursAndTheLastOneStays) {
  // A backtick and a digit set the colour and take no column: Red starts in column 7 in colour 4.
  dir.write("namelist.dat", "A name of twenty-four ~Wide\r\n`4Red ~`5Al\r\n");
  runSession(listOnce, {});
  EXPECT_EQ(row(7), entryLine(1, "A name of twenty-four", "Wide"));
  EXPECT_EQ(colourAt(7, 7), 14);
  EXPECT_EQ(row(8), entryLine(2, "Red", "Al"));
  EXPECT_EQ(colourAt(8, 2), 14);
  EXPECT_EQ(colourAt(8, 7), 4);
  EXPECT_EQ(colourAt(8, 31), 5);
  EXPECT_EQ(row(9), " 3   View deleted accounts");
  EXPECT_EQ(colourAt(9, 2), 5);  // no code of its own: the colour the last alias left
}

// The name fills columns 7 to 36, past column 31 where the alias belongs, so the alias goes to
// that column one row down and the lines after it move down too.
TEST_F(ListScreenTest, WideNameCarriesTheAliasToTheNextRow) {
  const std::string wide(30, 'w');
  dir.write("namelist.dat", wide + " ~Al\r\n");
  runSession(listOnce, {});
  EXPECT_EQ(row(7), " 1    " + wide);
  EXPECT_EQ(row(8), std::string(30, ' ') + "Al");
  EXPECT_EQ(row(9), " 2   View deleted accounts");
}

// The heading and the exit line take rows 1 to 6, so sixteen entries fill rows 7 to 22 and leave
// rows 23 and 24 for the last choice and the question.
TEST_F(ListScreenTest, SixteenEntriesFitTheFirstPage) {
  writePlayers(16);
  runSession(listOnce, {});
  EXPECT_EQ(row(22), playerLine(16));
  EXPECT_EQ(row(23), " 17   View deleted accounts");
  EXPECT_EQ(row(24), question);
}

TEST_F(ListScreenTest, SeventeenthEntryComesAfterAPauseOnAClearedScreen) {
  writePlayers(17);
  auto result = runSession(listOnce, {});
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_EQ(row(22), playerLine(16));
  EXPECT_EQ(row(23), "<Press any Key>");

  result = runSession(listOnce, {" "});
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_EQ(row(1), playerLine(17));
  EXPECT_EQ(row(2), " 18   View deleted accounts");
  EXPECT_EQ(row(3), question);
  for (int r = 4; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
}

TEST_F(ListScreenTest, FiftyEntriesTakeThreePages) {
  writePlayers(50);
  auto result = runSession(listOnce, {" "});
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_EQ(row(1), playerLine(17));
  // A later page has no heading: its entries start in row 1, so 22 fit before the pause in row 23,
  // here 17 to 38.
  EXPECT_EQ(row(22), playerLine(38));
  EXPECT_EQ(row(23), "<Press any Key>");

  result = runSession(listOnce, {" ", " "});
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_EQ(row(1), playerLine(39));
  EXPECT_EQ(row(12), playerLine(50));
  EXPECT_EQ(row(13), " 51   View deleted accounts");
  EXPECT_EQ(row(14), question);

  // 51 opens the deleted accounts and then the list is shown again from its first page.
  result = runSession(listOnce, std::vector<std::string>{" ", " "} + line("51") +
                                    std::vector<std::string>{" ", " "} + line("0"));
  EXPECT_FALSE(result.scriptExhausted);
  EXPECT_FALSE(chosen.has_value());
  EXPECT_EQ(selectedEntry, 0);
}

TEST_F(ListScreenTest, AnswersPickEndOrRedraw) {
  struct Case {
    std::vector<std::string> answers;
    int entry;  // 0: nothing (end the program)
  };
  // Entries are 1 to 3, and 4 opens the deleted accounts. Fractions go down: 2.9 picks 2 and 0.5
  // ends like 0, but -0.5 shows the list again. So do 5 and 1e30, which are past the last choice.
  const std::vector<Case> cases{
      {{"2.9"}, 2},    {{"-0.5", "2"}, 2}, {{"0.5"}, 0},       {{""}, 0},         {{"-1", "1"}, 1},
      {{"5", "3"}, 3}, {{"4", "0"}, 0},    {{"1e30", "1"}, 1}, {{"abc", "3"}, 3},
  };
  for (const auto& c : cases) {
    writePlayers(3);
    std::vector<std::string> keys;
    for (const auto& answer : c.answers) keys = keys + line(answer);
    const auto result = runSession(listOnce, keys);
    const std::string label = c.answers.front();
    // SetUp does not run between cases, so after an unfinished session the checks below would see
    // the previous case's pick.
    ASSERT_FALSE(result.scriptExhausted) << label;
    EXPECT_EQ(selectedEntry, c.entry) << label;
    if (c.entry == 0) {
      EXPECT_FALSE(chosen.has_value()) << label;
    } else {
      ASSERT_TRUE(chosen.has_value()) << label;
      EXPECT_EQ(chosen->bbsName, "Player " + std::to_string(c.entry)) << label;
      EXPECT_EQ(chosen->alias, "Alias " + std::to_string(c.entry)) << label;
    }
    if (c.answers.size() == 2 && label != "abc") {  // the last answer came on a fresh list
      // Three entries and the deleted accounts take rows 7 to 10, which puts the question in row
      // 11.
      EXPECT_EQ(row(11), question + " " + c.answers.back()) << label;
    }
  }
}

TEST_F(ListScreenTest, EmptyListOffersOnlyTheDeletedAccounts) {
  writePlayers(0);
  auto result = runSession(listOnce, {});
  EXPECT_EQ(row(7), " 1   View deleted accounts");
  EXPECT_EQ(colourAt(7, 2), 14);  // the exit line's yellow
  EXPECT_EQ(row(8), question);

  // With no entries, 1 is the deleted accounts, so it picks nobody, and 0 then ends the program.
  result = runSession(listOnce, line("1") + line("0"));
  EXPECT_FALSE(result.scriptExhausted);
  EXPECT_FALSE(chosen.has_value());
}

TEST_F(ListScreenTest, FifteenKeysTypedAheadAreDropped) {
  writePlayers(3);
  keysTypedAhead = 15;
  const auto result = runSession(listOnce, line("2"));
  ASSERT_FALSE(result.scriptExhausted);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->alias, "Alias 2");
}

}  // namespace
