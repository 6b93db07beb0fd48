// ORDEDIT's start-up notice and edit screen under every terminal type the tools are used on,
// and once in the C locale: the same text in the same PC colours everywhere (on 8-colour
// terminals the bright colours arrive as bold), every cell painted on black, and in the C
// locale visible ASCII stand-ins for the accented letters.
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

// The PC colour of each character of `text` shown from `column` of `row`.
void expectColour(const PtySession& session, int row, int column, std::string_view text,
                  int colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    EXPECT_EQ(e2e::pcForeground(session.cellAt(row, at)), colour)
        << "'" << text[i] << "' at row " << row << ", column " << at << ": "
        << session.rowText(row);
  }
}

void expectEveryCellPaintedOnBlack(const PtySession& session, const std::string& screen) {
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
  expectColour(session, 1, 1, "Ord Edit", 14);
  expectColour(session, 1, 24, "NAMELIST.", 9);
  expectColour(session, 1, 10, "is backing up", 2);
  expectEveryCellPaintedOnBlack(session, "notice");

  session.sendBytes(" ");
  ASSERT_TRUE(session.waitForScreenText("What is the number")) << session.screenText();
  session.sendBytes("1\r");
  ASSERT_TRUE(session.waitForText(23, "Press a command letter.") && session.waitForCursor(24, 1))
      << session.screenText();

  EXPECT_EQ(session.rowText(1).find("Player editor for Ordwick"), 27u) << session.rowText(1);
  expectColour(session, 1, 28, "Player editor for Ordwick", 14);
  EXPECT_TRUE(session.rowText(5).starts_with(std::string("Real Name: ") + c.realName + "  "))
      << session.rowText(5);
  expectColour(session, 5, 1, "Real Name: ", 2);
  expectColour(session, 5, 12, "Jos", 12);
  EXPECT_TRUE(session.rowText(6).starts_with("(A)lias: Red Baron  ")) << session.rowText(6);
  expectColour(session, 6, 1, "(", 2);
  expectColour(session, 6, 2, "A", 14);
  expectColour(session, 6, 3, ")lias:", 2);
  expectColour(session, 6, 10, "Red Baron", 4);
  expectColour(session, 5, 40, "1", 14);
  expectColour(session, 5, 41, ")Can Attempt Escape: ", 2);
  expectColour(session, 23, 1, "Press a command letter.", 14);
  expectEveryCellPaintedOnBlack(session, "edit screen");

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
                                         TerminalCase{"xterm-256color", "C", "Jose Munoz"}));

}  // namespace
