// ORDEDIT's start: the backup notice, the two backups, and the stops before anything is copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console.h"
#include "ordedit.h"
#include "session.h"

namespace {

using test_support::line;
using test_support::runSession;

using test_support::row;

// Row and column count from 1, as the expectations below do: the "O" of "Ord Edit" is at 1, 1.
int colourAt(int r, int c) {
  return console::cellAt(console::screen(), r, c).fg;
}

class StartupTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
};

TEST_F(StartupTest, NoticeInColourThenWaitsBeforeCopying) {
  dir.write("namelist.dat", "Ann ~Annie\r\n");
  dir.write("players.dat", std::string(240, 'p'));
  // With an empty script the run ends at its first wait for a key, so the screen and the directory
  // are seen exactly as they stand before that key.
  const auto result = runSession(ordedit::runOrdedit, {});
  EXPECT_TRUE(result.scriptExhausted);  // waiting at "Press any key"
  EXPECT_EQ(row(1), "Ord Edit is backing up NAMELIST.DAT and PLAYERS.DAT");
  EXPECT_EQ(row(2), "to NAMELIST.FBL and PLAYERS.FBL.");
  EXPECT_EQ(row(3), "If an error occurs or you wish to undo changes rename the files.");
  EXPECT_EQ(row(4), "Press any key");
  EXPECT_EQ(console::cursorRow(), 4);
  // "Press any key" fills columns 1 to 13, so the cursor waits right behind it.
  EXPECT_EQ(console::cursorColumn(), 14);
  // "Ord Edit " yellow, "is backing up " green, "NAMELIST." light blue, "DAT" yellow.
  struct Expected {
    int row, column, colour;
  };
  // Each entry is the first cell of a coloured piece. In row 1 "Ord Edit " takes 9 columns, so
  // green starts at 10, and "is backing up " takes 14, so light blue starts at 24. In row 2 column
  // 32 is the closing full stop, green again after "FBL".
  for (const Expected& e :
       {Expected{1, 1, 14}, Expected{1, 10, 2}, Expected{1, 24, 9}, Expected{1, 33, 14},
        Expected{1, 37, 2}, Expected{1, 41, 9}, Expected{1, 49, 14}, Expected{2, 1, 2},
        Expected{2, 4, 9}, Expected{2, 13, 14}, Expected{2, 32, 2}, Expected{3, 1, 2},
        Expected{4, 1, 2}})
    EXPECT_EQ(colourAt(e.row, e.column), e.colour) << e.row << "," << e.column;
  EXPECT_FALSE(dir.exists("namelist.fbl"));
  EXPECT_FALSE(dir.exists("players.fbl"));
}

TEST_F(StartupTest, BackupsAreExactCopiesMadeOnEveryRun) {
  // Zero bytes, an escape and 0xff would show a copy that treats the file as text or stops at a
  // zero.
  std::string players(480, '\0');
  players[5] = '\x1b';
  players[300] = '\xff';
  dir.write("namelist.dat", "Ann ~Annie\r\nBob ~Bobby\r\n");
  dir.write("players.dat", players);
  dir.write("namelist.fbl", "left by an earlier run");
  auto result = runSession(ordedit::runOrdedit, std::vector<std::string>{" "} + line("0"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("namelist.fbl"), "Ann ~Annie\r\nBob ~Bobby\r\n");
  EXPECT_EQ(dir.read("players.fbl"), players);

  dir.write("namelist.dat", "Cy ~Cyrus\r\n");
  // A key may also arrive as two bytes, the first of them zero. The braces build the string from
  // single characters, since a plain literal would end at the zero.
  result = runSession(ordedit::runOrdedit, std::vector{std::string{'\0', 0x3B}} + line("0"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("namelist.fbl"), "Cy ~Cyrus\r\n");
  EXPECT_EQ(dir.read("namelist.dat"), "Cy ~Cyrus\r\n");
}

TEST_F(StartupTest, StopsBeforeAnyCopyWhenInfoDatIsMissingOrEmpty) {
  struct Case {
    bool writeEmpty;
    const char* message;
  };
  for (const Case& c : {Case{false, "File not found"}, Case{true, "Input past end of file"}}) {
    std::filesystem::remove(dir.root() / "info.dat");
    // The unnamed stream is closed at once and leaves a file of no bytes.
    if (c.writeEmpty) std::ofstream(dir.root() / "info.dat");
    dir.write("namelist.dat", "Ann ~Annie\r\n");
    // The single key answers the stop's own prompt; the backup notice never gets to ask for one.
    const auto result = runSession(ordedit::runOrdedit, {"x"});
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_FALSE(result.scriptExhausted);
    // rfind from position 0 can match only at the start of the row, so the address that follows is
    // left open.
    EXPECT_EQ(row(2).rfind(std::string(c.message) + " in module ORDEDIT at address ", 0), 0u)
        << row(2);
    EXPECT_EQ(row(3), "Hit any key to return to system");
    EXPECT_EQ(console::state().stopReport, row(2));
    EXPECT_FALSE(dir.exists("namelist.fbl"));
  }
}

// A game directory that cannot be opened takes no lock and stops nothing by itself: the start
// goes on to each step's own report (the backups', then the name list's stop).
TEST_F(StartupTest, AGameDirectoryThatCannotBeOpenedLeavesEachStepItsOwnReport) {
  std::ofstream(dir.root() / "info.dat", std::ios::trunc) << "nowhere/\r\n";
  // The space passes the notice and "x" answers the final stop. The three failures between them
  // ask for no key.
  const auto result = runSession(ordedit::runOrdedit, {" ", "x"});
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(result.scriptExhausted);
  EXPECT_EQ(row(5), "Cannot copy nowhere/namelist.dat to nowhere/namelist.fbl: Path not found");
  EXPECT_EQ(row(6), "Cannot copy nowhere/players.dat to nowhere/players.fbl: Path not found");
  EXPECT_EQ(row(7), "Cannot keep a backup generation in nowhere/backups: Path not found");
  EXPECT_EQ(console::state().stopReport,
            "Path not found in module ORDEDIT at address openTextFile(nowhere/namelist.dat)");
  EXPECT_FALSE(std::filesystem::exists(dir.root() / "nowhere"));
}

}  // namespace
