// ORDEDIT's start-up notice and edit screen under every terminal type the tools are used on,
// and once in the C locale: the same text in the same PC colours everywhere (on 8-colour
// terminals the bright colours arrive as bold, on terminals without colours only the bold),
// every cell painted on black, no padding shown as text, and in the C locale visible ASCII
// stand-ins for the accented letters.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "player_records.h"
#include "pty_harness.h"
#include "session.h"

namespace {

using e2e::PtySession;

struct TerminalCase {
  const char* term;
  const char* lang;
  const char* realName;  // row 5 shows it after "Real Name: "
  bool colours = true;   // false: the terminal shows a bright colour as bold, and no other
};

void PrintTo(const TerminalCase& c, std::ostream* out) {
  *out << c.term << " " << c.lang;
}

// One player whose name needs CP437 letters (é is 0x82, ñ 0xA4) and whose alias is red.
struct OnePlayerGame : test_support::GameDirectory {
  std::string players;
  OnePlayerGame() {
    test_support::PlayerFields fields;
    fields.alias = "`4Red Baron";
    players = test_support::playerRecordBytes(fields);
    write("namelist.dat", "Jos\x82 Mu\xA4oz ~`4Red Baron\r\n");
    write("players.dat", players);
  }
};

// The PC colour of each character of `text` shown from `column` of `row`; without colours,
// the bold of a bright one.
void expectColour(const PtySession& session, const TerminalCase& c, int row, int column,
                  std::string_view text, int colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    const e2e::ShownCell cell = session.cellAt(row, at);
    if (c.colours)
      EXPECT_EQ(e2e::pcForeground(cell), colour)
          << "'" << text[i] << "' at row " << row << ", column " << at << ": "
          << session.rowText(row);
    else
      EXPECT_EQ(cell.bold, colour >= 8) << "'" << text[i] << "' at row " << row << ", column " << at
                                        << ": " << session.rowText(row);
  }
}

// Every cell painted on black; a terminal without colours shows its own, and no padding
// ($<n>) as text.
void expectEveryCellPaintedOnBlack(PtySession& session, const TerminalCase& c,
                                   const std::string& screen) {
  EXPECT_FALSE(session.screenContains("$<")) << screen << ":\n" << session.screenText();
  if (!c.colours) return;
  // An update may reach the emulator in several reads: the rest of it comes within the deadline.
  session.waitUntil([&] { return session.firstUnpaintedCell().empty(); });
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const e2e::ShownCell cell = session.cellAt(row, column);
      ASSERT_NE(cell.foreground, -1) << screen << " unpainted at " << row << "," << column;
      ASSERT_EQ(e2e::pcBackground(cell), 0) << screen << " at " << row << "," << column;
    }
  }
}

class TerminalMatrix : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalMatrix, NoticeAndEditScreenShowTheirTextInTheirColours) {
  const TerminalCase& c = GetParam();
  const OnePlayerGame game;
  e2e::Launch launch;
  launch.program = ORDEDIT_PATH;
  launch.directory = game.root();
  launch.term = c.term;
  launch.lang = c.lang;
  PtySession session(launch);

  ASSERT_TRUE(session.waitForText(4, "Press any key")) << session.screenText();
  EXPECT_EQ(session.rowText(1), "Ord Edit is backing up NAMELIST.DAT and PLAYERS.DAT");
  expectColour(session, c, 1, 1, "Ord Edit", 14);
  expectColour(session, c, 1, 24, "NAMELIST.", 9);
  expectColour(session, c, 1, 10, "is backing up", 2);
  expectEveryCellPaintedOnBlack(session, c, "notice");

  session.sendBytes(" ");
  ASSERT_TRUE(session.waitForScreenText("What is the number")) << session.screenText();
  session.sendBytes("1\r");
  ASSERT_TRUE(session.waitForText(23, "Press a command letter.") && session.waitForCursor(24, 1))
      << session.screenText();

  EXPECT_EQ(session.rowText(1).find("Player editor for Ordwick"), 27u) << session.rowText(1);
  expectColour(session, c, 1, 28, "Player editor for Ordwick", 14);
  EXPECT_TRUE(session.rowText(5).starts_with(std::string("Real Name: ") + c.realName + "  "))
      << session.rowText(5);
  expectColour(session, c, 5, 1, "Real Name: ", 2);
  expectColour(session, c, 5, 12, "Jos", 12);
  EXPECT_TRUE(session.rowText(6).starts_with("(A)lias: Red Baron  ")) << session.rowText(6);
  expectColour(session, c, 6, 1, "(", 2);
  expectColour(session, c, 6, 2, "A", 14);
  expectColour(session, c, 6, 3, ")lias:", 2);
  expectColour(session, c, 6, 10, "Red Baron", 4);
  expectColour(session, c, 5, 40, "1", 14);
  expectColour(session, c, 5, 41, ")Can Attempt Escape: ", 2);
  expectColour(session, c, 23, 1, "Press a command letter.", 14);
  expectEveryCellPaintedOnBlack(session, c, "edit screen");

  // Leave without saving and end the program: the record is as it was.
  session.sendBytes("q");
  ASSERT_TRUE(session.waitForScreenText("Save changes (y/n)?")) << session.screenText();
  session.sendBytes("n\r");
  ASSERT_TRUE(session.waitForScreenText("What is the number")) << session.screenText();
  session.sendBytes("0\r");
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(game.read("players.dat"), game.players);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrix,
                         testing::Values(TerminalCase{"xterm-256color", "C.UTF-8", "José Muñoz"},
                                         TerminalCase{"xterm", "C.UTF-8", "José Muñoz"},
                                         TerminalCase{"screen", "C.UTF-8", "José Muñoz"},
                                         TerminalCase{"tmux-256color", "C.UTF-8", "José Muñoz"},
                                         TerminalCase{"linux", "C.UTF-8", "José Muñoz"},
                                         TerminalCase{"ansi", "C.UTF-8", "José Muñoz"},
                                         TerminalCase{"vt100", "C.UTF-8", "José Muñoz", false},
                                         TerminalCase{"vt220", "C.UTF-8", "José Muñoz", false},
                                         TerminalCase{"xterm-256color", "C", "Jose Munoz"}));

}  // namespace
