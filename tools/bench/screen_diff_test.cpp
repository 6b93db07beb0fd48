// The bench's lower bound for a redraw, and the redraw it judges: the edit screen's x command
// through the pseudo-terminal sends the one changed cell, not the blanks around it.
#include "screen_diff.h"

#include <gtest/gtest.h>

#include "bench_game.h"
#include "pty_steps.h"

namespace {

using bench::Snapshot;

constexpr int rows = 3;
constexpr int columns = 10;

// A picture of blanks in light grey on black, the cursor at 3,1.
Snapshot blankPicture() {
  Snapshot picture;
  picture.rows = rows;
  picture.columns = columns;
  picture.cells.assign(rows * columns, e2e::ShownCell{U' ', 7, 0, false});
  picture.cursorRow = 3;
  picture.cursorColumn = 1;
  return picture;
}

void put(Snapshot& picture, int row, int column, char32_t character, int foreground,
         int background = 0) {
  picture.cells[static_cast<std::size_t>((row - 1) * columns + column - 1)] =
      e2e::ShownCell{character, foreground, background, false};
}

// Nothing is known of the colour in force before the change, so the first changed cell sets its
// colours: ESC[3x;4xm (ESC[9x;4xm for a bright foreground) is 8 bytes, ESC[4xm alone 5.
TEST(LowerBoundTest, CountsAMovePerRunTheColourChangesAndTheGlyphBytes) {
  struct Case {
    const char* what;
    void (*change)(Snapshot&);
    std::size_t bytes;
    void (*before)(Snapshot&) = nullptr;
  };
  const Case cases[] = {
      {"nothing changed", [](Snapshot&) {}, 0},
      // ESC[1;5H, both colours, the glyph, ESC[3;1H back
      {"one cell", [](Snapshot& p) { put(p, 1, 5, U'F', 12); }, 6 + 8 + 1 + 6},
      {"one run of three in one colour",
       [](Snapshot& p) {
         for (int column = 2; column <= 4; ++column) put(p, 1, column, U'a', 2);
       },
       6 + 8 + 3 + 6},
      // The second run in a new foreground (ESC[9xm); CR LF is the way back to 3,1.
      {"two runs",
       [](Snapshot& p) {
         put(p, 1, 1, U'a', 2);
         put(p, 2, 7, U'b', 14);
       },
       6 + 8 + 1 + 6 + 5 + 1 + 2},
      {"foreground and background change at once",
       [](Snapshot& p) {
         put(p, 1, 1, U'a', 2);
         put(p, 1, 2, U'b', 4, 1);
       },
       6 + 8 + 1 + 8 + 1 + 6},
      {"a blank whose foreground changed looks the same",
       [](Snapshot& p) { put(p, 2, 2, U' ', 12); }, 0},
      {"a blank needs only its background",
       [](Snapshot& p) {
         put(p, 1, 1, U'a', 2);
         put(p, 1, 2, U' ', 5, 1);
       },
       6 + 8 + 1 + 5 + 1 + 6},
      // On the cursor's place, then ESC[1D back.
      {"a box-drawing glyph is three bytes of UTF-8",
       [](Snapshot& p) { put(p, 3, 1, U'\u2500', 7); }, 8 + 3 + 4},
      // ESC[2;1H, ESC[44m, ESC[10X, CR LF.
      {"a run of blanks is erased",
       [](Snapshot& p) {
         for (int column = 1; column <= columns; ++column) put(p, 2, column, U' ', 7, 1);
       },
       6 + 5 + 5 + 2},
      // ESC[40m, ESC[H ESC[2J, the letter's foreground, the letter, ESC[3;1H.
      {"a screen of text cleared but for one letter", [](Snapshot& p) { put(p, 1, 1, U'a', 7); },
       5 + 7 + 5 + 1 + 6,
       [](Snapshot& p) {
         for (int row = 1; row <= rows; ++row)
           for (int column = 1; column <= columns; ++column) put(p, row, column, U'x', 7);
       }},
  };
  for (const Case& c : cases) {
    Snapshot before = blankPicture();
    if (c.before != nullptr) c.before(before);
    Snapshot after = blankPicture();
    c.change(after);
    EXPECT_EQ(bench::lowerBoundBytes(before, after), c.bytes) << c.what;
  }
}

TEST(LowerBoundTest, AMovedCursorCostsOneMove) {
  Snapshot after = blankPicture();
  after.cursorRow = 1;
  after.cursorColumn = 10;
  EXPECT_EQ(bench::lowerBoundBytes(blankPicture(), after), 7u);  // ESC[1;10H
}

// Before the terminal skipped unchanged cells and drew blanks in the colour of their row, this
// one-letter change sent 529 bytes; curses' own fixed costs come to under 50.
TEST(RedrawBytesTest, TheEditScreensXCommandSendsOnlyTheChangedCell) {
  const test_support::GameDirectory game;
  bench::writeBenchGame(game, 2);
  e2e::PtySession session(bench::launchOf(ORDEDIT_PATH, game.root()));
  ASSERT_TRUE(session.waitForText(4, "Press any key")) << session.screenText();
  session.sendBytes(" ");
  ASSERT_TRUE(session.waitUntil([&] { return session.screenContains("What is the number"); }));
  session.sendBytes("1\r");
  ASSERT_TRUE(session.waitForText(23, "Press a command letter.")) << session.screenText();
  bench::settle(session);
  const Snapshot before = bench::takeSnapshot(session);
  const std::size_t bytesBefore = session.outputBytes();
  bench::sendAndSettle(session, "x");
  const Snapshot after = bench::takeSnapshot(session);

  const auto changed = bench::changedCells(before, after);
  ASSERT_EQ(changed.size(), 1u) << session.screenText();
  EXPECT_EQ(changed.front().shown.character, U'F');
  EXPECT_LE(session.outputBytes() - bytesBefore, 64u);
}

}  // namespace
