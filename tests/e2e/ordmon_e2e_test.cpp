// ORDMON end to end in a pseudo-terminal: the start-up notice, the backups, an add, a save,
// and quitting through the save question.
#include <gtest/gtest.h>

#include <string>

#include "pty_harness.h"
#include "session.h"

namespace {

// Drives a single ORDMON session from the first notice to the exit status, checking both the
// emulated screen and the files on disk. Twelve level files are written before the program starts
// in the game's root directory. Before each batch of keys the test waits for a sign that the step
// before has finished, either a text on a given row or the content of a file. The steps build on
// each other, so a failed wait ends the test.
const std::string levelOne = " 2 \r\nGoblin\r\n`4Troll\r\n";
const std::string levelOneWithOrc = " 3 \r\nGoblin\r\n`4Troll\r\nOrc\r\n";

// Each level gets its own text, so a backup made from the wrong level does not match: level 7 is "
// 1 \r\nLevel7\r\n".
std::string otherLevel(int level) {
  return " 1 \r\nLevel" + std::to_string(level) + "\r\n";
}

TEST(OrdmonE2ETest, NoticeBackupsAddSaveAndQuit) {
  const test_support::GameDirectory game;
  game.write("monsters.1", levelOne);
  for (int level = 2; level <= 12; ++level)
    game.write("monsters." + std::to_string(level), otherLevel(level));
  e2e::Launch launch;
  launch.program = ORDMON_PATH;
  launch.directory = game.root();
  e2e::PtySession session(launch);

  ASSERT_TRUE(session.waitForText(3, "Press any key")) << session.screenText();
  EXPECT_EQ(session.rowText(1), "Ord Mon is backing up monster files to MONSTERS.xa.");
  EXPECT_EQ(session.rowText(2), "If an error occurs or you wish to undo changes rename the files.");
  EXPECT_EQ(e2e::pcForeground(session.cellAt(1, 1)), 14);
  // "Ord Mon " fills columns 1 to 8, so column 9 starts "is backing up"; column 40 is the M of
  // MONSTERS.
  EXPECT_EQ(e2e::pcForeground(session.cellAt(1, 9)), 2);
  EXPECT_EQ(e2e::pcForeground(session.cellAt(1, 40)), 9);
  EXPECT_EQ(e2e::pcForeground(session.cellAt(2, 1)), 2);
  // No backup may exist before the key is pressed.
  EXPECT_FALSE(game.exists("monsters.1a"));

  // The status row is drawn last.
  session.sendBytes(" ");
  ASSERT_TRUE(session.waitForText(24, "Ord Mon 1.0")) << session.screenText();
  EXPECT_EQ(session.rowText(1), " 1   Goblin");
  EXPECT_EQ(session.rowText(2), " 2   Troll");
  // The name starts at column 6, after " 2   ". The "`4" in the file appears as colour 4 and not
  // as text.
  EXPECT_EQ(e2e::pcForeground(session.cellAt(2, 6)), 4);
  EXPECT_TRUE(session.rowContains(21, "Level  1.")) << session.screenText();
  EXPECT_EQ(game.read("monsters.1a"), levelOne);
  for (int level = 2; level <= 12; ++level)
    EXPECT_EQ(game.read("monsters." + std::to_string(level) + "a"), otherLevel(level)) << level;

  session.sendBytes("a");
  ASSERT_TRUE(session.waitForText(24, "What is the new monsters name (enter to cancel)?"))
      << session.screenText();
  session.sendBytes("Orc\r");
  ASSERT_TRUE(session.waitForText(3, " 3   Orc")) << session.screenText();
  // The new entry is on the screen, but the file must stay as it was until the save.
  EXPECT_EQ(game.read("monsters.1"), levelOne);

  session.sendBytes("s");
  // The file is read again until it matches in full, so catching it half written only means
  // another round.
  ASSERT_TRUE(session.waitUntil([&] { return game.read("monsters.1") == levelOneWithOrc; }))
      << game.read("monsters.1");

  // The save left the change flag set, so quitting asks; "n" keeps the saved file as it is.
  session.sendBytes("q");
  ASSERT_TRUE(session.waitForText(24, "Do you wish to save changes (y/n)?"))
      << session.screenText();
  EXPECT_TRUE(session.screenContains("This File has changed.")) << session.screenText();
  session.sendBytes("n\r");
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(game.read("monsters.1"), levelOneWithOrc);
}

}  // namespace
