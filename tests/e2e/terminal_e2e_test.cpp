// The terminal layer of both programs, end to end in a pseudo-terminal: arguments, the
// refusal without a terminal, drawing (glyphs, colours, a small terminal), keys, and the
// terminal given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "glyphs.h"
#include "player_records.h"
#include "pty_harness.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Launch;
using e2e::PtySession;

const std::string ordeditPath = ORDEDIT_PATH;
const std::string ordmonPath = ORDMON_PATH;

const std::string nameList = "Sysop One ~Gandalf\r\nSecond Caller ~Nightshade\r\n";
const std::string playerFile(480, 'p');

// A game for ORDEDIT: info.dat naming game/ relative to the program's working directory, with
// a name list and a player file.
struct OrdeditGame : test_support::GameDirectory {
  OrdeditGame() {
    std::ofstream(root() / "info.dat", std::ios::binary | std::ios::trunc) << "game/\r\n";
    write("namelist.dat", nameList);
    write("players.dat", playerFile);
  }
};

Launch launchIn(const test_support::GameDirectory& game, const std::string& program,
                const std::string& term = "xterm-256color") {
  Launch launch;
  launch.program = program;
  launch.directory = game.root();
  launch.term = term;
  return launch;
}

// A shell line run in the pseudo-terminal, with the program's path as $0.
Launch shellIn(const test_support::GameDirectory& game, const std::string& program,
               const std::string& script) {
  Launch launch = launchIn(game, "/bin/sh");
  launch.arguments = {"-c", script, program};
  return launch;
}

const char* const backupNoticeRows[] = {
    "Ord Edit is backing up NAMELIST.DAT and PLAYERS.DAT",
    "to NAMELIST.FBL and PLAYERS.FBL.",
    "If an error occurs or you wish to undo changes rename the files.",
};

bool waitForBackupNotice(PtySession& session) {
  return session.waitForText(4, "Press any key");
}

// The terminal as it was before the program ran: line settings, normal screen, cursor shown.
void expectTerminalRestored(PtySession& session, const std::string& what) {
  EXPECT_TRUE(e2e::sameLineSettings(session.initialLineSettings(), session.lineSettings())) << what;
  EXPECT_FALSE(session.alternateScreen()) << what;
  EXPECT_TRUE(session.cursorVisible()) << what;
}

TEST(TerminalE2ETest, HelpVersionAndUnknownArguments) {
  const test_support::GameDirectory game;
  for (const auto& [path, name] : {std::pair{ordeditPath, "ordedit"}, {ordmonPath, "ordmon"}}) {
    const auto help = e2e::runPiped(path, {"--help"}, game.root());
    EXPECT_EQ(help.status.code, 0) << name;
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + name, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "") << name;

    const auto version = e2e::runPiped(path, {"--version"}, game.root());
    EXPECT_EQ(version.status.code, 0) << name;
    EXPECT_EQ(version.out.rfind(std::string(name) + " ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n') << name;

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-x"}, {"--help", "--version"}, {"game"}}) {
      const auto refused = e2e::runPiped(path, arguments, game.root());
      EXPECT_EQ(refused.status.code, 2) << name << " " << arguments[0];
      EXPECT_EQ(refused.out, "") << name;
      EXPECT_NE(refused.err.find(arguments.back() == "--version" ? "--help" : arguments[0]),
                std::string::npos)
          << refused.err;
      EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << "one line: " << refused.err;
    }
  }
  // Nothing was read or written: the game directory holds what it held.
  EXPECT_EQ(std::distance(fs::directory_iterator(game.game()), fs::directory_iterator{}), 0);
}

TEST(TerminalE2ETest, WithoutATerminalExitsTwoAndTouchesNothing) {
  const OrdeditGame game;
  for (const std::string& path : {ordeditPath, ordmonPath}) {
    const auto run = e2e::runPiped(path, {}, game.root());
    EXPECT_EQ(run.status.code, 2) << path;
    EXPECT_NE(run.err.find("must be a terminal"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  // Standard input a terminal, standard output a file.
  PtySession session(shellIn(game, ordeditPath, "\"$0\" > out.txt; echo \"status=$?\""));
  ASSERT_TRUE(session.waitForScreenText("status=2")) << session.screenText();
  EXPECT_TRUE(session.screenContains("must be a terminal")) << session.screenText();
  EXPECT_FALSE(game.exists("namelist.fbl"));
  EXPECT_FALSE(game.exists("players.fbl"));
}

TEST(TerminalE2ETest, UnknownTerminalTypeExitsTwoAndTouchesNothing) {
  const OrdeditGame game;
  PtySession session(launchIn(game, ordeditPath, "no-such-terminal"));
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 2);
  EXPECT_TRUE(session.screenContains("ordedit: unknown terminal type \"no-such-terminal\""))
      << session.screenText();
  EXPECT_TRUE(e2e::sameLineSettings(session.initialLineSettings(), session.lineSettings()));
  EXPECT_FALSE(game.exists("namelist.fbl"));
}

class StartupNoticeTest : public testing::TestWithParam<const char*> {};

// The notice in its colours under each TERM, every cell of rows 1-24 painted by the program;
// a key makes the two backups; 0 at the list leaves with the terminal restored.
TEST_P(StartupNoticeTest, ShowsTheColouredNoticeThenBacksUp) {
  const OrdeditGame game;
  PtySession session(launchIn(game, ordeditPath, GetParam()));
  ASSERT_TRUE(waitForBackupNotice(session)) << session.screenText();
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(session.rowText(row), backupNoticeRows[row - 1]);
  EXPECT_EQ(session.rowText(4), "Press any key");
  // Where the erase does not take the colour in force every blank is written, the rows below
  // the text last: the frame may arrive in pieces.
  ASSERT_TRUE(session.waitUntil([&] { return session.firstUnpaintedCell().empty(); }))
      << GetParam() << " " << session.firstUnpaintedCell();
  EXPECT_TRUE(session.waitForCursor(4, 14));

  // Yellow "Ord Edit", green text, light blue file names with yellow extensions.
  const std::string row1 = session.rowText(1);
  const struct {
    std::string text;
    int colour;
  } runs[] = {{"Ord Edit ", 14}, {"is backing up ", 2}, {"NAMELIST.", 9}, {"DAT ", 14},
              {"and ", 2},       {"PLAYERS.", 9},       {"DAT", 14}};
  int column = 1;
  for (const auto& run : runs) {
    for (std::size_t i = 0; i < run.text.size(); ++i, ++column)
      EXPECT_EQ(e2e::pcForeground(session.cellAt(1, column)), run.colour)
          << GetParam() << " column " << column << " of " << row1;
  }
  EXPECT_EQ(e2e::pcForeground(session.cellAt(4, 1)), 2) << GetParam();
  for (int row = 1; row <= 24; ++row)
    for (int c = 1; c <= 80; ++c)
      ASSERT_EQ(e2e::pcBackground(session.cellAt(row, c)), 0)
          << GetParam() << " " << row << "," << c;
  EXPECT_FALSE(game.exists("namelist.fbl"));

  session.sendBytes(" ");
  ASSERT_TRUE(session.waitUntil([&] {
    return game.exists("players.fbl") && game.read("players.fbl") == playerFile;
  })) << session.screenText();
  EXPECT_EQ(game.read("namelist.fbl"), nameList);
  ASSERT_TRUE(session.waitForScreenText("What is the number")) << session.screenText();
  session.sendBytes("0\r");
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_EQ(status->code, 0);
  expectTerminalRestored(session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Terminals, StartupNoticeTest,
                         testing::Values("xterm-256color", "xterm", "screen", "tmux-256color",
                                         "linux"));

TEST(TerminalE2ETest, MissingInfoDatStopsWithFileNotFound) {
  const OrdeditGame game;
  fs::remove(game.root() / "info.dat");
  PtySession session(launchIn(game, ordeditPath));
  ASSERT_TRUE(session.waitForScreenText("Hit any key to return to system")) << session.screenText();
  EXPECT_TRUE(session.screenContains("File not found in module ORDEDIT at address "))
      << session.screenText();
  // Keys typed just before the report are dropped: keep typing until it ends.
  ASSERT_TRUE(session.sendUntil(" ", [&] { return !session.running(); }));
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 1);
  // Back on the normal screen, the report again, from standard error.
  EXPECT_TRUE(session.screenContains("File not found in module ORDEDIT at address "))
      << session.screenText();
  expectTerminalRestored(session, "fatal stop");
  EXPECT_FALSE(game.exists("namelist.fbl"));
}

// Waiting for a key blocks: once the program has drawn the notice and gone to sleep, it does
// not wake again until a key comes (a loop that polls or spins would switch again and again).
TEST(TerminalE2ETest, WaitingForAKeySleeps) {
  const OrdeditGame game;
  PtySession session(launchIn(game, ordeditPath));
  ASSERT_TRUE(waitForBackupNotice(session)) << session.screenText();
  ASSERT_TRUE(session.waitUntil([&] { return session.processState() == 'S'; }));
  const auto idle = [&] {
    session.waitUntil([] { return false; }, std::chrono::milliseconds(100));
  };
  idle();  // the last of its output read, should it still be writing
  const long before = session.contextSwitches();
  idle();
  idle();
  idle();
  EXPECT_EQ(session.contextSwitches() - before, 0) << "state " << session.processState();
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

struct StopCase {
  int signalNumber;
  const char* name;
};

TEST(TerminalE2ETest, StopSignalsRestoreTheTerminalAndExit128PlusSignal) {
  const StopCase cases[] = {
      {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGQUIT, "QUIT"}, {SIGPIPE, "PIPE"}};
  for (const StopCase& c : cases) {
    const OrdeditGame game;
    PtySession session(launchIn(game, ordeditPath));
    ASSERT_TRUE(waitForBackupNotice(session)) << c.name;
    session.signal(c.signalNumber);
    const auto status = session.waitForExit();
    ASSERT_TRUE(status) << c.name;
    EXPECT_EQ(status->signal, 0) << c.name;
    EXPECT_EQ(status->code, 128 + c.signalNumber) << c.name;
    expectTerminalRestored(session, c.name);
    EXPECT_FALSE(game.exists("namelist.fbl")) << c.name;
  }
}

// Suspended by SIGTSTP or by Ctrl-Z at the keyboard, the program gives the terminal back and
// stops (with SIGSTOP: the pseudo-terminal's session leader is an orphaned process group, for
// which a TSTP with the default action would be discarded). SIGCONT brings it back into the
// alternate screen (which comes up blank) with its whole screen drawn there.
TEST(TerminalE2ETest, SuspendAndResumeRepaints) {
  const std::pair<const char*, std::function<void(PtySession&)>> suspends[] = {
      {"SIGTSTP", [](PtySession& session) { session.signal(SIGTSTP); }},
      {"Ctrl-Z", [](PtySession& session) { session.sendBytes("\x1a"); }},
  };
  for (const auto& [name, suspend] : suspends) {
    const OrdeditGame game;
    PtySession session(launchIn(game, ordeditPath));
    ASSERT_TRUE(waitForBackupNotice(session)) << name << session.screenText();
    ASSERT_EQ(session.alternateScreenEntries(), 1);
    suspend(session);
    ASSERT_TRUE(session.waitUntil([&] { return session.processState() == 'T'; })) << name;
    ASSERT_TRUE(session.waitUntil([&] { return !session.alternateScreen(); })) << name;
    expectTerminalRestored(session, name);
    session.signal(SIGCONT);
    // The repaint may reach the emulator in several reads: it is whole once no cell is unpainted.
    ASSERT_TRUE(session.waitUntil([&] {
      return session.alternateScreenEntries() == 2 && session.alternateScreen() &&
             session.firstUnpaintedCell().empty();
    })) << name
        << session.firstUnpaintedCell() << "\n"
        << session.screenText();
    EXPECT_EQ(session.rowText(4), "Press any key") << name;
    EXPECT_EQ(session.rowText(1), backupNoticeRows[0]) << name;
    EXPECT_EQ(e2e::pcForeground(session.cellAt(1, 1)), 14) << name;
    session.sendBytes(" ");
    EXPECT_TRUE(session.waitUntil([&] { return game.exists("players.fbl"); })) << name;
    session.signal(SIGTERM);
    ASSERT_TRUE(session.waitForExit()) << name;
  }
}

// Ctrl-C and Ctrl-\ reach the program as keys, which no screen uses; the program goes on.
TEST(TerminalE2ETest, CtrlCAndCtrlBackslashAreIgnoredKeys) {
  const test_support::GameDirectory game;
  game.write("monsters.1", " 1 \r\nGoblin\r\n");
  PtySession session(launchIn(game, ordmonPath));
  ASSERT_TRUE(session.waitForText(3, "Press any key")) << session.screenText();
  session.sendBytes(" ");
  ASSERT_TRUE(session.waitForText(24, "Ord Mon 1.0")) << session.screenText();
  const std::string before = session.screenText();
  session.sendBytes("\x03\x1c");
  ASSERT_TRUE(session.waitUntil([&] { return session.unreadInput() == 0; }));
  session.sendBytes("a");
  ASSERT_TRUE(session.waitForText(24, "monsters name")) << session.screenText();
  EXPECT_TRUE(session.running());
  session.sendBytes("\r");
  ASSERT_TRUE(session.waitForText(24, "Ord Mon 1.0")) << session.screenText();
  EXPECT_EQ(session.screenText(), before);
  session.signal(SIGTERM);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 128 + SIGTERM);
}

// One player with a record as the game writes it, first in the name list.
struct OnePlayerGame : OrdeditGame {
  OnePlayerGame() {
    test_support::PlayerFields fields;
    fields.alias = "Gandalf";
    write("players.dat", test_support::playerRecordBytes(fields));
  }
};

bool reachEditScreen(PtySession& session) {
  if (!waitForBackupNotice(session)) return false;
  session.sendBytes(" ");
  if (!session.waitForScreenText("What is the number")) return false;
  session.sendBytes("1\r");
  return session.waitForText(23, "Press a command letter.") && session.waitForCursor(24, 1);
}

// Each row of the screen but one.
std::vector<std::string> rowsBut(const PtySession& session, int skipped) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 24; ++row)
    if (row != skipped) rows.push_back(session.rowText(row));
  return rows;
}

constexpr int sexRow = 9;

// Home, End and Delete in each of their encodings reach the line editor, whatever TERM says,
// and a sequence the edit screen does not use does nothing there: ESC [ 1 ~ and ESC [ 4 ~ were
// once taken apart into keys, and their digits toggled status flags 1 and 4.
TEST(TerminalE2ETest, EveryEncodingOfHomeEndAndDeleteWorksUnderEveryTerm) {
  struct Round {
    const char* home;
    const char* end;
    const char* deleteKey;
  };
  const Round rounds[] = {
      {"\x1b[H", "\x1b[F", "\x1b[3~"},       {"\x1bOH", "\x1bOF", "\x1b[3;2~"},
      {"\x1b[1~", "\x1b[4~", "\x1b[3~"},     {"\x1b[7~", "\x1b[8~", "\x1b[3;5~"},
      {"\x1b[1;5H", "\x1b[1;2F", "\x1b[3~"},
  };
  for (const char* term : {"xterm-256color", "screen", "linux"}) {
    {
      const test_support::GameDirectory game;
      game.write("monsters.1", " 1 \r\nGoblin\r\n");
      PtySession session(launchIn(game, ordmonPath, term));
      ASSERT_TRUE(session.waitForText(3, "Press any key")) << term;
      session.sendBytes(" ");
      ASSERT_TRUE(session.waitForText(24, "Ord Mon 1.0")) << term << session.screenText();
      int entry = 2;
      for (const Round& round : rounds) {
        session.sendBytes("a");
        ASSERT_TRUE(session.waitForText(24, "monsters name")) << term << session.screenText();
        // Z is typed first, deleted from the start of the line; the digit goes at its end.
        session.sendBytes(std::string("Zorc") + round.home + round.deleteKey + round.end +
                          std::to_string(entry) + "\r");
        const std::string shown = " " + std::to_string(entry) + "   orc" + std::to_string(entry);
        ASSERT_TRUE(session.waitUntil([&] {
          return session.rowText(entry) == shown && session.rowContains(24, "Ord Mon 1.0");
        })) << term
            << " " << shown << "\n"
            << session.screenText();
        ++entry;
      }
      session.signal(SIGTERM);
      ASSERT_TRUE(session.waitForExit()) << term;
    }
    {
      const OnePlayerGame game;
      PtySession session(launchIn(game, ordeditPath, term));
      ASSERT_TRUE(reachEditScreen(session)) << term << session.screenText();
      ASSERT_TRUE(session.rowContains(sexRow, "Se(x): M")) << session.screenText();
      const std::vector<std::string> before = rowsBut(session, sexRow);
      // The sex command afterwards shows when the keys before it have been taken.
      session.sendBytes("\x1b[1~\x1b[4~\x1b[99~\x1b[1;5H\x1b[3;2~x");
      ASSERT_TRUE(session.waitForText(sexRow, "Se(x): F")) << term << session.screenText();
      ASSERT_TRUE(session.waitForCursor(24, 1)) << term;
      EXPECT_EQ(rowsBut(session, sexRow), before) << term << "\n" << session.screenText();
      session.signal(SIGTERM);
      ASSERT_TRUE(session.waitForExit()) << term;
    }
  }
}

// While the notice stands in for a screen that does not fit, keys are thrown away: they would
// act unseen (a j typed then once deleted the player).
TEST(TerminalE2ETest, KeysTypedWhileTheTerminalIsTooSmallAreThrownAway) {
  const OnePlayerGame game;
  PtySession session(launchIn(game, ordeditPath));
  ASSERT_TRUE(reachEditScreen(session)) << session.screenText();
  const std::string before = session.screenText();
  session.resize(20, 60);
  ASSERT_TRUE(session.waitForText(4, "Please enlarge it.")) << session.screenText();
  session.sendBytes("j");
  ASSERT_TRUE(session.waitUntil([&] { return session.unreadInput() == 0; }));
  session.resize(25, 80);
  ASSERT_TRUE(session.waitForText(23, "Press a command letter.") && session.waitForCursor(24, 1))
      << session.screenText();
  EXPECT_EQ(session.screenText(), before);
  session.sendBytes("x");
  ASSERT_TRUE(session.waitForText(sexRow, "Se(x): F")) << session.screenText();
  EXPECT_TRUE(session.rowContains(6, "(A)lias: Gandalf")) << session.screenText();
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

// After the program the shell's own line editing works again: what is typed is echoed and
// read as a line.
TEST(TerminalE2ETest, TerminalUsableAfterTheProgram) {
  const OrdeditGame game;
  PtySession session(shellIn(game, ordeditPath,
                             "\"$0\"; echo \"status=$?\"; read answer; echo \"answer=[$answer]\""));
  ASSERT_TRUE(waitForBackupNotice(session)) << session.screenText();
  session.sendBytes(" ");
  ASSERT_TRUE(session.waitForScreenText("What is the number")) << session.screenText();
  session.sendBytes("0\r");
  ASSERT_TRUE(session.waitForScreenText("status=0")) << session.screenText();
  session.sendBytes("typed\r");
  ASSERT_TRUE(session.waitForScreenText("answer=[typed]")) << session.screenText();
  EXPECT_TRUE(session.screenContains("typed\n")) << "echoed: " << session.screenText();
}

// A level file whose first name holds control bytes (an escape sequence among them) and high
// bytes, then names that hold every other byte a name can hold: not CR, LF, the end-of-file
// mark 0x1A, a comma, a backtick (a colour code), nor a space or double quote (kept out of the
// names' ends).
struct LevelWithEveryByte {
  std::vector<std::string> names{"\x01\x1B[2J\x7F\xB0\xDB\xC4\xE1"};

  LevelWithEveryByte() {
    std::string name;
    for (int byte = 1; byte <= 0xFF; ++byte) {
      if (std::string_view("\r\n\x1A ,\"`").find(static_cast<char>(byte)) != std::string_view::npos)
        continue;
      name += static_cast<char>(byte);
      if (name.size() == 12 || byte == 0xFF) names.push_back(std::exchange(name, {}));
    }
  }
  std::string file() const {
    std::string bytes = " " + std::to_string(names.size()) + " \r\n";
    for (const std::string& name : names) bytes += name + "\r\n";
    return bytes;
  }
};

// Where ORDMON's list shows entry n's name: three columns of twenty, each entry as its number
// text (a space and the digits) and three spaces.
std::pair<int, int> nameCell(int entry) {
  constexpr int listColumns[] = {1, 25, 50};
  const int column = listColumns[(entry - 1) / 20];
  return {(entry - 1) % 20 + 1, column + 1 + static_cast<int>(std::to_string(entry).size()) + 3};
}

struct GlyphCase {
  const char* lang;
  const char* firstRow;
  bool unicode;
};

TEST(TerminalE2ETest, EveryByteShowsAsItsGlyphOrAnAsciiStandIn) {
  const GlyphCase cases[] = {{"C.UTF-8", " 1   ☺←[2J⌂░█─ß", true}, {"C", " 1   o<[2J^##-B", false}};
  const LevelWithEveryByte level;
  for (const GlyphCase& c : cases) {
    const test_support::GameDirectory game;
    game.write("monsters.1", level.file());
    Launch launch = launchIn(game, ordmonPath);
    launch.lang = c.lang;
    PtySession session(launch);
    ASSERT_TRUE(session.waitForText(3, "Press any key")) << c.lang << session.screenText();
    session.sendBytes(" ");
    // The status row is drawn last.
    ASSERT_TRUE(session.waitForText(24, "Ord Mon")) << c.lang << "\n" << session.screenText();
    EXPECT_EQ(session.rowText(1).rfind(c.firstRow, 0), 0u) << c.lang << session.screenText();
    // The escape byte moved nothing: the menu is in place below the list.
    EXPECT_TRUE(session.rowContains(21, "dd a monster")) << c.lang << session.screenText();
    for (std::size_t entry = 1; entry <= level.names.size(); ++entry) {
      const auto [row, column] = nameCell(static_cast<int>(entry));
      const std::string& name = level.names[entry - 1];
      for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(name[i]);
        const char32_t glyph = text::glyphOf(byte);
        const char32_t shown = session.cellAt(row, column + static_cast<int>(i)).character;
        if (c.unicode || glyph < 0x80) {
          EXPECT_EQ(shown, glyph) << c.lang << " byte " << int{byte};
        } else {
          EXPECT_TRUE((shown > 0x20 && shown < 0x7F) || (byte == 0xFF && shown == U' '))
              << c.lang << " byte " << int{byte} << " shows as " << std::uint32_t{shown};
        }
      }
    }
    session.signal(SIGTERM);
    ASSERT_TRUE(session.waitForExit()) << c.lang;
  }
}

// Escape alone reaches the line editor, which clears the answer; the TERM's own cursor keys
// move in it.
TEST(TerminalE2ETest, LoneEscapeAndCursorKeysReachTheLineEditor) {
  for (const char* term : {"xterm-256color", "screen", "linux"}) {
    const test_support::GameDirectory game;
    game.write("monsters.1", " 1 \r\nGoblin\r\n");
    PtySession session(launchIn(game, ordmonPath, term));
    ASSERT_TRUE(session.waitForText(3, "Press any key")) << term;
    session.sendBytes(" ");
    ASSERT_TRUE(session.waitForText(1, "Goblin")) << term << session.screenText();
    session.sendBytes("a");
    ASSERT_TRUE(session.waitForScreenText("monsters name")) << term << session.screenText();
    const int row = session.cursorRow();
    session.sendBytes("abc");
    ASSERT_TRUE(session.waitForText(row, "? abc")) << term << session.screenText();
    session.sendBytes("\x1B");
    ASSERT_TRUE(session.waitUntil([&] { return !session.rowContains(row, "abc"); }))
        << term << session.screenText();
    session.sendBytes("rc");
    session.sendKey("khome");
    session.sendKey("kcub1");
    session.sendBytes("O");
    session.sendKey("kend");
    session.sendBytes("s\r");
    ASSERT_TRUE(session.waitForText(2, "Orcs")) << term << session.screenText();
    EXPECT_EQ(session.rowText(2), " 2   Orcs") << term;
    session.signal(SIGTERM);
    ASSERT_TRUE(session.waitForExit()) << term;
  }
}

// Below 80x24 a notice stands in for the screen; enlarged, the whole screen comes back.
TEST(TerminalE2ETest, SmallTerminalShowsANoticeUntilEnlarged) {
  const OrdeditGame game;
  Launch launch = launchIn(game, ordeditPath);
  launch.rows = 20;
  launch.columns = 60;
  PtySession session(launch);
  ASSERT_TRUE(session.waitForText(4, "Please enlarge it.")) << session.screenText();
  EXPECT_EQ(session.rowText(1), "The terminal is too small.");
  EXPECT_TRUE(session.screenContains("it has 60 columns, 20 rows.")) << session.screenText();
  EXPECT_FALSE(session.screenContains("Press any key"));
  session.resize(25, 80);
  ASSERT_TRUE(waitForBackupNotice(session)) << session.screenText();
  EXPECT_EQ(session.rowText(1), backupNoticeRows[0]);
  EXPECT_FALSE(session.screenContains("too small")) << session.screenText();
  EXPECT_EQ(e2e::pcForeground(session.cellAt(1, 1)), 14);
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
  expectTerminalRestored(session, "after resize");
}

}  // namespace
