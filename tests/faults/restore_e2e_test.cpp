// Both programs in a pseudo-terminal, ended by every way out: the quit key, a fatal stop,
// each signal that ends a process by default while a screen waits for a key (the fault signals
// among them, which end it at once by their own default action), a suspend and resume before
// quitting, and a signal that arrives in the middle of a save (raised by the fault shim at each
// system call of the write in turn). After each the terminal's line settings are those from
// before the start, the cursor shows, the alternate screen is left, and every data file holds
// its old or, after a save, its new content whole, with no temporary left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kept_files.h"
#include "pty_harness.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

const std::string levelOne = " 2 \r\nGoblin\r\nTroll\r\n";
const std::string levelOneWithOrc = " 3 \r\nGoblin\r\nTroll\r\nOrc\r\n";
const std::string nameList = "Alice Smith ~Alice\r\nBob Jones ~Bob\r\n";
const std::string renamedList = "Alice Smith ~Alice\r\nBob Jones ~Robert\r\n";

std::string record(const std::string& alias) {
  std::string bytes = alias;
  bytes.resize(238, ' ');
  return bytes + "  ";
}

enum class Program { ordedit, ordmon };

struct Game : test_support::GameDirectory {
  explicit Game(Program program) {
    if (program == Program::ordmon) {
      write("monsters.1", levelOne);
      for (int level = 2; level <= 12; ++level)
        write("monsters." + std::to_string(level), " 1 \r\nLevel" + std::to_string(level) + "\r\n");
    } else {
      write("namelist.dat", nameList);
      write("players.dat", record("Alice") + record("Bob"));
    }
  }
};

e2e::Launch launchFor(const Game& game, Program program) {
  e2e::Launch launch;
  launch.program = program == Program::ordmon ? ORDMON_PATH : ORDEDIT_PATH;
  launch.directory = game.root();
  return launch;
}

bool onMainScreen(e2e::PtySession& session, Program program) {
  if (program == Program::ordmon) return session.waitForText(24, "Ord Mon 1.0");
  return session.waitForScreenText("What is the number to edit");
}

// Past the notice, to the screen that waits for the next command.
bool reachMainScreen(e2e::PtySession& session, Program program) {
  if (!session.waitForScreenText("Press any key")) return false;
  session.sendBytes(" ");
  return onMainScreen(session, program);
}

// The hidden files but the tools' lock and a screen's mark, which a run killed by a fault or
// stopped leaves (the next start clears a dead run's mark): temporaries and journals.
std::vector<std::string> temporariesIn(const Game& game) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(game.game())) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' && !test_support::isKeptToolFile(name) &&
        !name.starts_with(".ordwick-open."))
      names.push_back(name);
  }
  return names;
}

// Counts a way out as passed when the terminal is as before and the files are whole.
struct Tally {
  int passed = 0;
  int cases = 0;
  void check(e2e::PtySession& session, const std::string& what, bool filesWhole) {
    ++cases;
    const bool settings =
        e2e::sameLineSettings(session.initialLineSettings(), session.lineSettings());
    EXPECT_TRUE(settings) << what;
    EXPECT_FALSE(session.alternateScreen()) << what;
    EXPECT_TRUE(session.cursorVisible()) << what;
    EXPECT_TRUE(filesWhole) << what;
    if (settings && !session.alternateScreen() && session.cursorVisible() && filesWhole) ++passed;
  }
};

struct NamedSignal {
  int number;
  const char* name;
};

void PrintTo(const NamedSignal& signal, std::ostream* out) {
  *out << signal.name;
}

// Every signal that ends a process by default and can wait for the next key: the program
// leaves then with status 128 + N.
const NamedSignal endSignals[] = {
    {SIGINT, "INT"},           {SIGTERM, "TERM"},   {SIGHUP, "HUP"},       {SIGQUIT, "QUIT"},
    {SIGPIPE, "PIPE"},         {SIGUSR1, "USR1"},   {SIGUSR2, "USR2"},     {SIGALRM, "ALRM"},
    {SIGVTALRM, "VTALRM"},     {SIGPROF, "PROF"},   {SIGXCPU, "XCPU"},     {SIGXFSZ, "XFSZ"},
    {SIGPOLL, "POLL"},         {SIGPWR, "PWR"},     {SIGSTKFLT, "STKFLT"}, {SIGRTMIN, "RTMIN"},
    {SIGRTMIN + 5, "RTMIN+5"}, {SIGRTMAX, "RTMAX"},
};

// The faults, which cannot wait: the process ends by the signal itself.
constexpr NamedSignal faultSignals[] = {
    {SIGSEGV, "SEGV"}, {SIGBUS, "BUS"},   {SIGILL, "ILL"}, {SIGFPE, "FPE"},
    {SIGABRT, "ABRT"}, {SIGTRAP, "TRAP"}, {SIGSYS, "SYS"},
};

// A fault signal ends the programs with a core dump, which no test wants.
void noCoreDumps() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

bool dataAsBefore(const Game& game, Program program) {
  const bool whole = program == Program::ordmon
                         ? game.read("monsters.1") == levelOne
                         : game.read("namelist.dat") == nameList &&
                               game.read("players.dat") == record("Alice") + record("Bob");
  return whole && temporariesIn(game).empty();
}

class RestoreTest : public ::testing::TestWithParam<Program> {};

TEST_P(RestoreTest, EveryWayOutGivesTheTerminalBack) {
  const Program program = GetParam();
  const char* name = program == Program::ordmon ? "ORDMON" : "ORDEDIT";
  Tally tally;

  {
    const Game game(program);
    e2e::PtySession session(launchFor(game, program));
    ASSERT_TRUE(reachMainScreen(session, program)) << session.screenText();
    session.sendBytes(program == Program::ordmon ? "q" : "0\r");
    const auto status = session.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    tally.check(session, "quit", dataAsBefore(game, program));
  }
  {
    // A data file that is not there stops the program once it is past its notice.
    const Game game(program);
    fs::remove(game.game() / (program == Program::ordmon ? "monsters.1" : "namelist.dat"));
    e2e::PtySession session(launchFor(game, program));
    ASSERT_TRUE(session.waitForScreenText("Press any key"));
    session.sendBytes(" ");
    ASSERT_TRUE(session.waitForScreenText("Hit any key to return to system"))
        << session.screenText();
    ASSERT_TRUE(session.sendUntil(" ", [&] { return !session.running(); }));
    const auto status = session.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 1);
    tally.check(session, "fatal stop", temporariesIn(game).empty());
  }
  for (const NamedSignal& end : endSignals) {
    const Game game(program);
    e2e::PtySession session(launchFor(game, program));
    ASSERT_TRUE(reachMainScreen(session, program)) << end.name;
    session.signal(end.number);
    const auto status = session.waitForExit();
    ASSERT_TRUE(status) << end.name;
    EXPECT_EQ(status->code, 128 + end.number) << end.name;
    tally.check(session, end.name, dataAsBefore(game, program));
  }
  noCoreDumps();
  for (const NamedSignal& fault : faultSignals) {
    const Game game(program);
    e2e::PtySession session(launchFor(game, program));
    ASSERT_TRUE(reachMainScreen(session, program)) << fault.name;
    session.signal(fault.number);
    const auto status = session.waitForExit();
    ASSERT_TRUE(status) << fault.name;
    EXPECT_EQ(status->signal, fault.number) << fault.name;
    tally.check(session, fault.name, dataAsBefore(game, program));
  }
  {
    // Suspended, the program is stopped with the terminal given back; resumed, it draws its
    // screen again.
    const Game game(program);
    e2e::PtySession session(launchFor(game, program));
    ASSERT_TRUE(reachMainScreen(session, program));
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.waitUntil(
        [&] { return session.processState() == 'T' && !session.alternateScreen(); }));
    tally.check(session, "TSTP", dataAsBefore(game, program));
    session.signal(SIGCONT);
    ASSERT_TRUE(onMainScreen(session, program)) << session.screenText();
    EXPECT_TRUE(session.alternateScreen());
    session.sendBytes(program == Program::ordmon ? "q" : "0\r");
    const auto status = session.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    tally.check(session, "TSTP, CONT, quit", dataAsBefore(game, program));
  }
  std::cout << "[ restore  ] " << name << ": " << tally.passed << " of " << tally.cases
            << " ways out restored the terminal\n";
  EXPECT_EQ(tally.passed, tally.cases);
}

// The shim, preloaded into the program, raises a stop signal at one system call of a save.
class ShimInProgram {
 public:
  ShimInProgram(const std::string& armPath, int call, int signalNumber) {
    set("LD_PRELOAD", FAULT_SHIM_PATH);
    set("ORD_FAULT_ARM_PATH", armPath);
    set("ORD_FAULT_KILL_AT", std::to_string(call));
    set("ORD_FAULT_SIGNAL", std::to_string(signalNumber));
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The preloaded shim comes before the sanitizer runtime in a sanitizer build.
    set("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
  }
  ~ShimInProgram() {
    for (const auto& [name, old] : saved) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  ShimInProgram(const ShimInProgram&) = delete;
  ShimInProgram& operator=(const ShimInProgram&) = delete;

 private:
  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

struct SaveUnderSignal {
  Program program;
  const char* armPath;  // the save's first file: ORDMON's temporary, ORDEDIT's journal
  int calls;            // system calls of the save from that open on, to the journal's removal
  std::function<void(e2e::PtySession&)> startSave;
  std::function<bool(const Game&)> saved;
};

const SaveUnderSignal saves[] = {
    {Program::ordmon, ".monsters.1.", 10,
     [](e2e::PtySession& session) {
       session.sendBytes("a");
       ASSERT_TRUE(session.waitForText(24, "What is the new monsters name (enter to cancel)?"));
       session.sendBytes("Orc\r");
       ASSERT_TRUE(session.waitForText(3, " 3   Orc"));
       session.sendBytes("s");
     },
     [](const Game& game) { return game.read("monsters.1") == levelOneWithOrc; }},
    {Program::ordedit, ".ordwick-journal-draft.", 37,
     [](e2e::PtySession& session) {
       session.sendBytes("2\r");
       ASSERT_TRUE(session.waitForScreenText("(A)lias: Bob")) << session.screenText();
       session.sendBytes("a");
       session.sendBytes("Robert\r");
       ASSERT_TRUE(session.waitForScreenText("(A)lias: Robert")) << session.screenText();
       session.sendBytes("q");
       session.sendBytes("y\r");
     },
     [](const Game& game) {
       return game.read("namelist.dat") == renamedList &&
              game.read("players.dat").substr(240, 15) == "Robert         ";
     }},
};

bool terminalGivenBack(e2e::PtySession& session) {
  const bool settings =
      e2e::sameLineSettings(session.initialLineSettings(), session.lineSettings());
  EXPECT_TRUE(settings);
  EXPECT_FALSE(session.alternateScreen());
  EXPECT_TRUE(session.cursorVisible());
  return settings && !session.alternateScreen() && session.cursorVisible();
}

// An end signal: the program ends with 128 + N once the save is done. A suspend (TSTP): the
// program stops once the save is done, and SIGCONT brings its screen back.
bool signalTakenAfterTheSave(e2e::PtySession& session, const SaveUnderSignal& save,
                             const Game& game, int signalNumber) {
  const auto whole = [&] { return save.saved(game) && temporariesIn(game).empty(); };
  if (signalNumber != SIGTSTP) {
    const auto status = session.waitForExit();
    if (!status) {
      ADD_FAILURE() << "still running:\n" << session.screenText();
      return false;
    }
    EXPECT_EQ(status->code, 128 + signalNumber);
    EXPECT_TRUE(whole()) << game.read(save.program == Program::ordmon ? "monsters.1"
                                                                      : "namelist.dat");
    return terminalGivenBack(session) && whole() && status->code == 128 + signalNumber;
  }
  if (!session.waitUntil(
          [&] { return session.processState() == 'T' && !session.alternateScreen(); })) {
    ADD_FAILURE() << "not stopped:\n" << session.screenText();
    return false;
  }
  EXPECT_TRUE(whole());
  const bool givenBack = terminalGivenBack(session);
  session.signal(SIGCONT);
  const bool back = onMainScreen(session, save.program) && session.alternateScreen();
  EXPECT_TRUE(back) << session.screenText();
  session.signal(SIGTERM);
  const auto status = session.waitForExit();
  EXPECT_TRUE(status && status->code == 128 + SIGTERM);
  return givenBack && back && whole();
}

class SaveUnderSignalTest : public ::testing::TestWithParam<NamedSignal> {};

TEST_P(SaveUnderSignalTest, TheSaveFinishesFirstAtEveryCall) {
  const NamedSignal& signal = GetParam();
  int passed = 0;
  int cases = 0;
  for (const SaveUnderSignal& save : saves) {
    for (int call = 1; call <= save.calls; ++call) {
      SCOPED_TRACE(std::string(save.armPath) + " signal " + signal.name + " at call " +
                   std::to_string(call));
      const Game game(save.program);
      const ShimInProgram shim(save.armPath, call, signal.number);
      e2e::PtySession session(launchFor(game, save.program));
      ASSERT_TRUE(reachMainScreen(session, save.program)) << session.screenText();
      save.startSave(session);
      ++cases;
      if (signalTakenAfterTheSave(session, save, game, signal.number)) ++passed;
    }
  }
  std::cout << "[ restore  ] " << passed << " of " << cases << " " << signal.name
            << " signals during a save: the save finished, then the terminal came back\n";
}

// Without a terminal there is no wait for a key to take a signal at: a subcommand's save
// still finishes first, and then the signal ends the process by its default action.
TEST(SubcommandSaveUnderSignalTest, TheSaveFinishesFirstAtEveryCall) {
  const SaveUnderSignal& rename = saves[1];
  for (const NamedSignal& signal :
       {NamedSignal{SIGINT, "INT"}, NamedSignal{SIGTERM, "TERM"}, NamedSignal{SIGHUP, "HUP"}}) {
    int passed = 0;
    for (int call = 1; call <= rename.calls; ++call) {
      SCOPED_TRACE(std::string("set, signal ") + signal.name + " at call " + std::to_string(call));
      const Game game(Program::ordedit);
      const ShimInProgram shim(rename.armPath, call, signal.number);
      const auto run = e2e::runPiped(ORDEDIT_PATH, {"set", "Bob", "alias=Robert"}, game.root());
      EXPECT_EQ(run.status.signal, signal.number) << run.err;
      const bool whole = rename.saved(game) && temporariesIn(game).empty();
      EXPECT_TRUE(whole) << game.read("namelist.dat");
      if (whole && run.status.signal == signal.number) ++passed;
    }
    std::cout << "[ restore  ] " << passed << " of " << rename.calls << " " << signal.name
              << " signals during ordedit set's save: the save finished, then the signal\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SaveUnderSignalTest,
                         ::testing::Values(NamedSignal{SIGINT, "INT"}, NamedSignal{SIGTERM, "TERM"},
                                           NamedSignal{SIGHUP, "HUP"}, NamedSignal{SIGQUIT, "QUIT"},
                                           NamedSignal{SIGPIPE, "PIPE"},
                                           NamedSignal{SIGUSR1, "USR1"},
                                           NamedSignal{SIGTSTP, "TSTP"}),
                         [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(, RestoreTest, ::testing::Values(Program::ordedit, Program::ordmon),
                         [](const auto& test) {
                           return test.param == Program::ordmon ? "Ordmon" : "Ordedit";
                         });

}  // namespace
