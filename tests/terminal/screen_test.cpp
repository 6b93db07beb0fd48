// The screen model and the printing operations: cursor, column 80, scrolling, colour codes,
// print zones, centring and the banner.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "files.h"
#include "session.h"

namespace {

using console::cellAt;
using console::endLine;
using console::printZone;
using console::stayOnLine;

using test_support::row;

// Both coordinates count from 1.
struct Position {
  int row;
  int column;
};

// This is where the next character will go, which differs from the row stored in the screen while
// the cursor waits after column 80.
Position cursor() {
  return {console::cursorRow(), console::cursorColumn()};
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { console::resetConsole(); }
};

TEST_F(ScreenTest, StartsGreyOnBlackAtTheTopLeft) {
  EXPECT_EQ(cursor().row, 1);
  EXPECT_EQ(cursor().column, 1);
  EXPECT_EQ(console::screen().fg, 7);
  EXPECT_EQ(console::screen().bg, 0);
}

TEST_F(ScreenTest, TheThreeEndingsOfPrintText) {
  console::printText("abc", stayOnLine);
  EXPECT_EQ(cursor().column, 4);
  console::printText("de", endLine);
  EXPECT_EQ(row(1), "abcde");
  EXPECT_EQ(cursor().row, 2);
  EXPECT_EQ(cursor().column, 1);
  // Zones start every 14 columns, at 1, 15, 29, 43 and 57. The 45 characters leave the cursor at
  // 46, so the next start is 57, index 56 in the row's string below.
  console::printText(std::string(45, 'x'), printZone);
  EXPECT_EQ(cursor().row, 2);
  EXPECT_EQ(cursor().column, 57);
  console::printText("Press any key.", endLine);
  EXPECT_EQ(row(2).substr(56), "Press any key.");
}

TEST_F(ScreenTest, PrintZonesMoveToTheNextStartOrTheNextRow) {
  struct Case {
    int textLength;
    int expectedRow;
    int expectedColumn;
  };
  // A cursor already on a zone start still moves to the following one: 14 characters leave it at
  // 15 and it goes to 29, while 13 leave it at 14 and it goes to 15. From column 57 on there is no
  // later start, so 56 characters lead to the next row.
  for (const Case& c :
       {Case{0, 1, 15}, Case{1, 1, 15}, Case{14, 1, 29}, Case{13, 1, 15}, Case{41, 1, 43},
        Case{42, 1, 57}, Case{55, 1, 57}, Case{56, 2, 1}, Case{60, 2, 1}}) {
    console::resetConsole();
    console::printText(std::string(c.textLength, 'z'), printZone);
    EXPECT_EQ(cursor().row, c.expectedRow) << c.textLength;
    EXPECT_EQ(cursor().column, c.expectedColumn) << c.textLength;
  }
}

TEST_F(ScreenTest, ColumnEightyWaitsAtTheRowEnd) {
  console::printText(std::string(80, 'a'), stayOnLine);
  EXPECT_EQ(cursor().row, 2);
  EXPECT_EQ(cursor().column, 1);
  EXPECT_EQ(console::screen().row, 1);  // nothing moved yet
  console::printText("", endLine);      // 80 characters then endLine: no blank row
  console::printText("b", endLine);
  EXPECT_EQ(row(2), "b");
  // The cursor is at row 3 here, so 80 characters fill that row and the last one goes to row 4.
  console::printText(std::string(81, 'c'), stayOnLine);
  EXPECT_EQ(row(4), "c");
  EXPECT_EQ(cursor().row, 4);
  EXPECT_EQ(cursor().column, 2);
}

TEST_F(ScreenTest, PrintTextStartsANewRowWhenTheTextDoesNotFit) {
  console::moveCursor(5, 75);
  console::printText("123456", stayOnLine);  // exactly fits columns 75-80
  EXPECT_EQ(row(5).substr(74), "123456");
  console::moveCursor(6, 75);
  // One character too many for the six columns left, so the whole text moves to row 7 instead of
  // being split.
  console::printText("1234567", stayOnLine);
  EXPECT_EQ(row(7), "1234567");
  console::moveCursor(8, 1);
  console::printText(std::string(100, 'w'), stayOnLine);  // from column 1: no move first
  EXPECT_EQ(row(8), std::string(80, 'w'));
}

TEST_F(ScreenTest, EndingALineOnTheLastRowsScrollsTheTextArea) {
  // The last text stays on its line, so nothing has scrolled before the colour is changed.
  for (int r = 1; r <= 24; ++r)
    console::printText("row" + std::to_string(r), r < 24 ? endLine : stayOnLine);
  // A background other than black tells the row blanked by the scroll from the rows that were
  // blank before.
  console::setColour(7, 1);
  console::printText("", endLine);
  EXPECT_EQ(row(1), "row2");
  EXPECT_EQ(row(23), "row24");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(cellAt(console::screen(), 24, 1).bg, 1);  // blanked in the current background
  EXPECT_EQ(cursor().row, 24);
  EXPECT_EQ(cursor().column, 1);

  console::moveCursor(25, 1);
  console::printText("bottom", endLine);  // row 25 takes no part in the scroll
  EXPECT_EQ(row(25), "bottom");
  EXPECT_EQ(row(1), "row3");
  EXPECT_EQ(cursor().row, 24);

  // Filling column 80 of row 24 only makes the scroll due. The reported position is already the
  // one after it, row 24 column 1, but x moves up to row 23 only when y is printed.
  console::moveCursor(24, 80);
  console::printText("x", stayOnLine);
  EXPECT_EQ(cursor().row, 24);
  EXPECT_EQ(cursor().column, 1);
  console::printText("y", stayOnLine);
  EXPECT_EQ(row(23).back(), 'x');
  EXPECT_EQ(row(24), "y");
}

TEST_F(ScreenTest, ClearScreenBlanksInTheCurrentBackground) {
  console::printText("hello", endLine);
  console::setColour(4, 2);
  console::clearScreen();
  EXPECT_EQ(row(1), "");
  // Unlike a scroll, a clear includes row 25.
  EXPECT_EQ(cellAt(console::screen(), 25, 80).bg, 2);
  EXPECT_EQ(cursor().row, 1);
  EXPECT_EQ(cursor().column, 1);
}

TEST_F(ScreenTest, MoveCursorKeepsAnOmittedCoordinateAndRefusesOutsideTheScreen) {
  console::moveCursor(10, 20);
  console::moveCursor(std::nullopt, 5);
  EXPECT_EQ(cursor().row, 10);
  EXPECT_EQ(cursor().column, 5);
  console::moveCursor(3, std::nullopt);
  EXPECT_EQ(cursor().row, 3);
  EXPECT_EQ(cursor().column, 5);
  // These values lie just past the limits: rows start at 1, columns end at 80 and foregrounds end
  // at 15.
  EXPECT_THROW(console::moveCursor(0, 1), base::FatalError);
  EXPECT_THROW(console::moveCursor(1, 81), base::FatalError);
  EXPECT_THROW(console::setColour(16, 0), base::FatalError);
}

// Each case prints one text and lists the colour of each shown character.
TEST_F(ScreenTest, ColourCodes) {
  struct Case {
    const char* text;
    const char* shown;
    std::vector<int> colours;
  };
  // A code is a backtick and one character, and neither is shown. The invalid code in "a`xb" falls
  // back to the last valid code of the same text, not to the grey in force, and 0 stands in when
  // there was none.
  const Case cases[] = {
      {"`2Hello", "Hello", {2, 2, 2, 2, 2}},
      {"`2(`$A`2)lias:", "(A)lias:", {2, 14, 2, 2, 2, 2, 2, 2}},
      {"`0x`!y`@z`%w", "xyzw", {10, 11, 12, 15}},
      {"`2`$x", "`$x", {2, 2, 2}},  // the character after a code is always written
      {"a`xb", "ab", {7, 0}},       // invalid code, no earlier code: black
      {"`4a`xb", "ab", {4, 4}},     // invalid code keeps the last valid one
      {"abc`", "abc", {7, 7, 7}},   // a trailing backtick is swallowed
      {"`2`3x", "`3x", {2, 2, 2}},  // so a code right after a code is text
  };
  for (const Case& c : cases) {
    console::resetConsole();
    console::printColoured(c.text, stayOnLine);
    EXPECT_EQ(row(1), c.shown) << c.text;
    // The list has one colour per shown character, so index i is column i + 1.
    for (std::size_t i = 0; i < c.colours.size(); ++i) {
      EXPECT_EQ(cellAt(console::screen(), 1, static_cast<int>(i) + 1).fg, c.colours[i])
          << c.text << " at " << i;
      EXPECT_EQ(cellAt(console::screen(), 1, static_cast<int>(i) + 1).bg, 0);
    }
  }
}

TEST_F(ScreenTest, ColourCodesLeaveTheirColourForLaterOutput) {
  // Nine characters are shown, which puts the cursor at column 10. The closing code has no text of
  // its own but still sets the colour that Bob is printed in.
  console::printColoured("`2(`$A`2)lias: `@", stayOnLine);
  EXPECT_EQ(cursor().column, 10);
  console::printText("Bob", endLine);
  EXPECT_EQ(cellAt(console::screen(), 1, 10).fg, 12);
  console::printColoured("`2Hello", endLine);
  EXPECT_EQ(cursor().row, 3);
  EXPECT_EQ(cursor().column, 1);
}

TEST_F(ScreenTest, PrintCentred) {
  struct Case {
    int length;
    int column;
  };
  // The start is half the free columns, rounded down, plus 1: for 25 characters, 55 / 2 = 27 and
  // so column 28. Texts of 79 characters or more start at column 1.
  for (const Case& c : {Case{25, 28}, Case{79, 1}, Case{80, 1}, Case{90, 1}, Case{1, 40}}) {
    console::resetConsole();
    // Starting at column 70 shows that the earlier column has no influence and that even 90
    // characters begin in the same row.
    console::moveCursor(3, 70);
    console::printCentred(std::string(c.length, 'm'));
    EXPECT_EQ(console::rowText(console::screen(), 3).find('m'),
              static_cast<std::size_t>(c.column - 1))
        << c.length;
  }
  console::resetConsole();
  // An empty text still ends its row.
  console::printCentred("");
  EXPECT_EQ(cursor().row, 2);
  EXPECT_EQ(row(1), "");
}

TEST_F(ScreenTest, BannerFillsThreeRowsAndLeavesGreen) {
  // This text lies in the banner's first row, so the exact comparison below also proves that it is
  // gone.
  console::printText("old text", endLine);
  console::showBanner();
  // The title has 25 characters, so it is centred at column 28, behind 27 blanks.
  EXPECT_EQ(row(1), std::string(27, ' ') + "Player editor for Ordwick");
  EXPECT_NE(row(2), "");
  EXPECT_NE(row(3), "");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(cellAt(console::screen(), 1, 28).fg, 14);
  EXPECT_EQ(cursor().row, 4);
  EXPECT_EQ(cursor().column, 1);
  EXPECT_EQ(console::screen().fg, 2);
  EXPECT_EQ(console::screen().bg, 0);
}

}  // namespace
