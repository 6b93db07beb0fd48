// The bench's lower bound for a redraw, and the redraw it judges: the edit screen's x command
// through the pseudo-terminal sends the one changed cell, not the blanks around it. And the
// deadline of the bench's child processes.
#include "screen_diff.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>

#include "bench_game.h"
#include "pty_steps.h"

extern char** environ;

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

// The colour in force before the change is not known: the first changed cell needs one colour
// change, of what it shows (ESC[9xm or ESC[3xm for a foreground, ESC[4xm for a background, 5
// bytes; ESC[3x;4xm, 8 bytes, for both at once).
TEST(LowerBoundTest, CountsAMovePerRunTheColourChangesAndTheGlyphBytes) {
  struct Case {
    const char* what;
    void (*change)(Snapshot&);
    std::size_t bytes;
    void (*before)(Snapshot&) = nullptr;
  };
  const Case cases[] = {
      {"nothing changed", [](Snapshot&) {}, 0},
      // ESC[1;5H, the foreground, the glyph, CR ESC[2B back to 3,1
      {"one cell", [](Snapshot& p) { put(p, 1, 5, U'F', 12); }, 6 + 5 + 1 + 5},
      {"one run of three in one colour",
       [](Snapshot& p) {
         for (int column = 2; column <= 4; ++column) put(p, 1, column, U'a', 2);
       },
       6 + 5 + 3 + 5},
      // ESC[H; the second run in a new foreground; CR LF back to 3,1.
      {"two runs",
       [](Snapshot& p) {
         put(p, 1, 1, U'a', 2);
         put(p, 2, 7, U'b', 14);
       },
       3 + 5 + 1 + 6 + 5 + 1 + 2},
      {"foreground and background change at once",
       [](Snapshot& p) {
         put(p, 1, 1, U'a', 2);
         put(p, 1, 2, U'b', 4, 1);
       },
       3 + 5 + 1 + 8 + 1 + 5},
      {"a blank whose foreground changed looks the same",
       [](Snapshot& p) { put(p, 2, 2, U' ', 12); }, 0},
      {"a blank needs only its background",
       [](Snapshot& p) {
         put(p, 1, 1, U'a', 2);
         put(p, 1, 2, U' ', 5, 1);
       },
       3 + 5 + 1 + 5 + 1 + 5},
      // On the cursor's place, then CR back.
      {"a box-drawing glyph is three bytes of UTF-8",
       [](Snapshot& p) { put(p, 3, 1, U'\u2500', 7); }, 5 + 3 + 1},
      // ESC[1A, ESC[44m, ESC[K, CR LF.
      {"a run of blanks to the row's end is erased",
       [](Snapshot& p) {
         for (int column = 1; column <= columns; ++column) put(p, 2, column, U' ', 7, 1);
       },
       4 + 5 + 3 + 2},
      {"a run of blanks inside the row is erased",
       [](Snapshot& p) {
         for (int column = 1; column <= 8; ++column) put(p, 2, column, U' ', 7, 1);
       },
       4 + 5 + 4 + 2},
      // ESC[40m, ESC[H ESC[2J, the letter's foreground, the letter, CR ESC[2B: as few as
      // erasing the three rows.
      {"a screen of text cleared but for one letter", [](Snapshot& p) { put(p, 1, 1, U'a', 7); },
       5 + 7 + 5 + 1 + 5,
       [](Snapshot& p) {
         for (int row = 1; row <= rows; ++row)
           for (int column = 1; column <= columns; ++column) put(p, row, column, U'x', 7);
       }},
      // Two cells apart in one colour: writing the cell between again is shorter than a move.
      {"a short gap is written again",
       [](Snapshot& p) {
         put(p, 1, 1, U'a', 2);
         put(p, 1, 3, U'b', 2);
       },
       3 + 5 + 1 + 1 + 1 + 5},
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

pid_t startSleep(const char* seconds) {
  const char* const argv[] = {"sleep", seconds, nullptr};
  pid_t child = 0;
  EXPECT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  return child;
}

// A child of the bench that hangs is killed at its deadline, and the bench fails, instead of
// waiting for ever.
TEST(ChildDeadlineTest, AHungChildIsKilledAtItsDeadline) {
  using namespace std::chrono_literals;
  const pid_t hung = startSleep("30");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(bench::waitForChild(hung, 200ms, "sleep"), std::runtime_error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_NE(waitpid(hung, nullptr, WNOHANG), hung) << "reaped already";

  const int status = bench::waitForChild(startSleep("0"), 10s, "sleep");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
