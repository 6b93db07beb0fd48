// Two of the tools saving at once, the real programs: the fault shim, preloaded into the first,
// stalls it at one call of its save (ORD_FAULT_STALL_*); the second runs meanwhile, to its end
// or until it waits for the first; then the first goes on. Afterwards the files are as the two
// runs leave them one after the other, in one order or the other: two renames of different
// players are both there, a restore and a set never leave a mix of the two, two adds to one
// level both stay, and so do a rename saved on the player screen and a set of another player;
// check finds nothing, and no journal or temporary is left. A run that could not save must
// say so, and then it has changed nothing. And a save that finds the lock held by another
// process waits for it, then saves on what that process left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kept_files.h"
#include "player_records.h"
#include "pty_harness.h"
#include "session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::GameDirectory;

// Every run is killed after this, so that a save that never ends cannot hang the test.
constexpr auto runDeadline = 30s;
// The second run's time to end, or to start waiting for a lock the first holds, before the
// first goes on; one that waits for the first in some other way is given all of it.
constexpr auto headStart = 2s;

enum class Tool { ordedit, ordmon };

const char* programOf(Tool tool) {
  return tool == Tool::ordmon ? ORDMON_PATH : ORDEDIT_PATH;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The environment of this process with `extra` ("NAME=VALUE") put in.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : extra) replaced = replaced || added.starts_with(name);
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// One of the programs run in the background without a terminal, in the directory that holds
// info.dat; its output and errors go to files there, beside the game directory.
class ProgramRun {
 public:
  ProgramRun(Tool tool, std::vector<std::string> arguments, const fs::path& root,
             const std::vector<std::string>& extraEnvironment = {})
      : what_(std::string(tool == Tool::ordmon ? "ordmon" : "ordedit")) {
    static int runs = 0;
    const std::string stem = (root / ("run" + std::to_string(++runs))).string();
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";
    for (const auto& argument : arguments) what_ += " " + argument;
    arguments.insert(arguments.begin(), programOf(tool));
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = environmentWith(extraEnvironment);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) ADD_FAILURE() << "fork failed for " << what_;
    if (pid_ == 0) {
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (chdir(root.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(in);
    close(out);
    close(err);
  }
  ~ProgramRun() {
    if (!status_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool ended() {
    if (status_ || pid_ < 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = e2e::ExitStatus{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                              WIFSIGNALED(status) ? WTERMSIG(status) : 0};
    return true;
  }
  // Waits for the end, until the run's deadline: then the run is killed, and its status is
  // that of the kill.
  e2e::ExitStatus finish() {
    if (!waitFor([this] { return ended(); }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 started_ + runDeadline - Clock::now()))) {
      ADD_FAILURE() << what_ << ": still running after " << runDeadline.count() << " s, killed";
      kill(pid_, SIGKILL);
      waitFor([this] { return ended(); }, 5s);
    }
    return status_.value_or(e2e::ExitStatus{});
  }
  bool succeeded() { return finish().code == 0; }
  std::string output() const { return readFile(outPath_); }
  std::string errors() const { return readFile(errPath_); }
  const std::string& what() const { return what_; }
  pid_t pid() const { return pid_; }

 private:
  std::string what_;
  std::string outPath_;
  std::string errPath_;
  pid_t pid_ = -1;
  Clock::time_point started_;
  std::optional<e2e::ExitStatus> status_;
};

// A place in a save where the first run stalls: the first call of a family on a file whose
// name holds a text.
struct StallPoint {
  const char* name;
  const char* call;
  const char* path;
};

// A rename of a player: its name list rewritten whole, its record written in place.
const StallPoint beforeTheJournal{"BeforeTheJournal", "open", ".ordwick-journal"};
const StallPoint nameListWritten{"NameListWritten", "write", ".namelist.dat."};
const StallPoint nameListReplaced{"NameListReplaced", "rename", ".namelist.dat."};
const StallPoint beforeTheRecord{"BeforeTheRecord", "pwrite", "game/players.dat"};
const StallPoint journalRemoved{"JournalRemoved", "unlink", ".ordwick-journal."};
// A restore also writes players.dat whole, after the name list.
const StallPoint playersWritten{"PlayersWritten", "open", ".players.dat."};
// An add to a level: the level file written whole, a save that needs no journal.
const StallPoint levelOpened{"LevelOpened", "open", ".monsters.1."};
const StallPoint levelWritten{"LevelWritten", "write", ".monsters.1."};
const StallPoint levelReplaced{"LevelReplaced", "rename", ".monsters.1."};

const StallPoint renamePoints[] = {beforeTheJournal, nameListWritten, nameListReplaced,
                                   beforeTheRecord, journalRemoved};
const StallPoint restorePoints[] = {beforeTheJournal, nameListWritten, playersWritten,
                                    journalRemoved};
const StallPoint levelPoints[] = {levelOpened, levelWritten, levelReplaced};

// The shim in a program, stalled at `point` until `stallFile`, which it makes there, is gone.
std::vector<std::string> stalledAt(const StallPoint& point, const fs::path& stallFile) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {
      std::string("LD_PRELOAD=") + FAULT_SHIM_PATH,
      std::string("ORD_FAULT_STALL_CALL=") + point.call,
      std::string("ORD_FAULT_STALL_PATH=") + point.path,
      "ORD_FAULT_STALL_FILE=" + stallFile.string(),
      // The preloaded shim comes before the sanitizer runtime in a sanitizer build.
      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0",
  };
}

// Whether some process waits for a lock on a file of `directory`: /proc/locks marks a waiter
// with "->" and names its file as major:minor:inode.
bool lockAwaitedIn(const fs::path& directory) {
  std::set<std::string> inodes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    struct stat info {};
    if (stat(entry.path().c_str(), &info) == 0) inodes.insert(std::to_string(info.st_ino));
  }
  std::istringstream locks(readFile("/proc/locks"));
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") == std::string::npos) continue;
    std::istringstream fields(line);
    for (std::string field; fields >> field;) {
      const std::size_t colon = field.rfind(':');
      if (colon != std::string::npos && colon + 1 < field.size() && field.find(':') != colon &&
          inodes.contains(field.substr(colon + 1)))
        return true;
    }
  }
  return false;
}

// The first run stalled in its save, the second started: once the second has ended or waits
// for a lock (or its head start is over), the first goes on.
class Stall {
 public:
  explicit Stall(const GameDirectory& game) : file_(game.root() / "stalled"), game_(game) {}
  const fs::path& file() const { return file_; }
  // Whether `stalled` has reached its stall point, or ended first (a failure, reported).
  bool reached(ProgramRun& stalled) {
    waitFor([&] { return fs::exists(file_) || stalled.ended(); }, runDeadline);
    if (fs::exists(file_)) return true;
    ADD_FAILURE() << stalled.what() << " never reached its stall point:\n" << stalled.errors();
    return false;
  }
  bool secondDoneOrWaiting(const std::function<bool()>& done) const {
    return done() || lockAwaitedIn(game_.game());
  }
  void release() const { fs::remove(file_); }

 private:
  fs::path file_;
  const GameDirectory& game_;
};

using Files = std::map<std::string, std::string>;

std::vector<std::string> dataFilesOf(Tool tool) {
  if (tool == Tool::ordedit) return {"namelist.dat", "players.dat"};
  std::vector<std::string> names;
  for (int level = 1; level <= 12; ++level) names.push_back("monsters." + std::to_string(level));
  return names;
}

Files filesOf(const GameDirectory& game, Tool tool) {
  Files files;
  for (const std::string& name : dataFilesOf(tool))
    files[name] = game.exists(name) ? game.read(name) : "(missing)";
  return files;
}

// The files for a failure message: the name list whole, players.dat as its records' aliases,
// a level file whole.
std::string shown(const Files& files) {
  std::string text;
  for (const auto& [name, bytes] : files) {
    if (name == "players.dat") {
      text += "  players.dat aliases:";
      for (std::size_t at = 0; at + 15 <= bytes.size(); at += 240)
        text += " \"" + test_support::withoutTrailingSpaces(bytes.substr(at, 15)) + "\"";
      text += "\n";
    } else if (name == "namelist.dat" || name == "monsters.1") {
      std::string printable;
      for (char c : bytes)
        printable += c == '\r' ? "" : c == '\n' ? std::string("|") : std::string(1, c);
      text += "  " + name + ": " + printable + "\n";
    }
  }
  return text;
}

// Journals and temporaries left in the game directory: every dot file but the tools' lock.
std::vector<std::string> leftoversIn(const GameDirectory& game) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(game.game())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') && !test_support::isKeptToolFile(name)) names.push_back(name);
  }
  return names;
}

void expectCheckClean(const GameDirectory& game, Tool tool) {
  ProgramRun check(tool, {"check"}, game.root());
  EXPECT_EQ(check.finish().code, 0) << check.output() << check.errors();
  EXPECT_EQ(leftoversIn(game), std::vector<std::string>{});
}

// A stalled run and the one that ran meanwhile: each either saved (exit 0), or said why it
// could not (and then changed nothing, which the outcome shows).
void expectSavedOrSaidWhy(ProgramRun& run, bool mustSave) {
  const e2e::ExitStatus status = run.finish();
  if (mustSave || status.code == 0) {
    EXPECT_EQ(status.code, 0) << run.what() << " (signal " << status.signal << "):\n"
                              << run.errors();
    return;
  }
  EXPECT_EQ(status.signal, 0) << run.what();
  EXPECT_NE(run.errors(), "") << run.what() << " failed without a word";
}

// --- The fixtures -------------------------------------------------------------------------

const std::string threePlayers = "Alice Smith ~Alice\r\nBob Jones ~Bob\r\nCarol King ~Carol\r\n";

std::string recordOf(const std::string& alias, const std::string& experience = " 10") {
  test_support::PlayerFields fields;
  fields.alias = alias;
  fields.experience = experience;
  return test_support::playerRecordBytes(fields);
}

void players(const GameDirectory& game) {
  game.write("namelist.dat", threePlayers);
  game.write("players.dat", recordOf("Alice") + recordOf("Bob") + recordOf("Carol"));
}

constexpr const char* olderGeneration = "backups/2024-05-01T10-00-00";

// The three players as a backup generation of May 2024; the files now have Bob renamed to
// Robert and more experience for Alice.
void playersSinceAGeneration(const GameDirectory& game) {
  players(game);
  fs::create_directories(game.game() / olderGeneration);
  for (const char* name : {"namelist.dat", "players.dat"})
    fs::copy_file(game.game() / name, game.game() / olderGeneration / name);
  game.write("namelist.dat", "Alice Smith ~Alice\r\nBob Jones ~Robert\r\nCarol King ~Carol\r\n");
  game.write("players.dat", recordOf("Alice", " 250") + recordOf("Robert") + recordOf("Carol"));
}

void monsters(const GameDirectory& game) {
  game.write("monsters.1", " 2 \r\nGoblin\r\nTroll\r\n");
  for (int level = 2; level <= 12; ++level)
    game.write("monsters." + std::to_string(level),
               " 1 \r\nLevel" + std::to_string(level) + "\r\n");
}

// --- Two subcommands ----------------------------------------------------------------------

struct Race {
  std::string name;
  Tool tool;
  void (*fixture)(const GameDirectory&);
  std::vector<std::string> first;  // stalled at `point`
  StallPoint point;
  std::vector<std::string> second;  // run meanwhile
};

void PrintTo(const Race& race, std::ostream* out) {
  *out << race.name;
}

const std::vector<std::string> renameAlice{"set", "Alice", "alias=Alicia"};
const std::vector<std::string> renameBob{"set", "Bob", "alias=Bobby"};
const std::vector<std::string> restoreOlder{"restore", "2024-05-01"};
const std::vector<std::string> addOrc{"set", "1", "add", "Orc"};
const std::vector<std::string> addElf{"set", "1", "add", "Elf"};

std::vector<Race> races() {
  std::vector<Race> all;
  for (const StallPoint& point : renamePoints)
    all.push_back({std::string("TwoRenames_") + point.name, Tool::ordedit, players, renameAlice,
                   point, renameBob});
  for (const StallPoint& point : restorePoints)
    all.push_back({std::string("RestoreStalled_") + point.name, Tool::ordedit,
                   playersSinceAGeneration, restoreOlder, point, renameAlice});
  for (const StallPoint& point : renamePoints)
    all.push_back({std::string("SetStalledRestoreRuns_") + point.name, Tool::ordedit,
                   playersSinceAGeneration, renameAlice, point, restoreOlder});
  for (const StallPoint& point : levelPoints)
    all.push_back(
        {std::string("TwoAdds_") + point.name, Tool::ordmon, monsters, addOrc, point, addElf});
  return all;
}

// The files as `runs` leave them one after the other, on a fresh copy of the race's fixture.
Files serially(const Race& race, const std::vector<const std::vector<std::string>*>& runs) {
  const GameDirectory game;
  race.fixture(game);
  for (const auto* arguments : runs) {
    ProgramRun run(race.tool, *arguments, game.root());
    EXPECT_EQ(run.finish().code, 0) << run.what() << " alone:\n" << run.errors();
  }
  return filesOf(game, race.tool);
}

class ConcurrentSavesTest : public ::testing::TestWithParam<Race> {};

TEST_P(ConcurrentSavesTest, TheFilesAreAsTheRunsOneAfterTheOther) {
  const Race& race = GetParam();
  const GameDirectory game;
  race.fixture(game);
  Stall stall(game);
  ProgramRun first(race.tool, race.first, game.root(), stalledAt(race.point, stall.file()));
  ASSERT_TRUE(stall.reached(first));
  ProgramRun second(race.tool, race.second, game.root());
  waitFor([&] { return stall.secondDoneOrWaiting([&] { return second.ended(); }); }, headStart);
  stall.release();

  expectSavedOrSaidWhy(first, true);
  expectSavedOrSaidWhy(second, false);
  std::vector<Files> allowed;
  if (second.succeeded()) {
    allowed.push_back(serially(race, {&race.first, &race.second}));
    allowed.push_back(serially(race, {&race.second, &race.first}));
  } else {
    allowed.push_back(serially(race, {&race.first}));
  }
  const Files files = filesOf(game, race.tool);
  std::string orders;
  for (const Files& order : allowed) orders += (orders.empty() ? "" : "  or\n") + shown(order);
  EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), files) != allowed.end())
      << "the files are as no order of the two runs leaves them:\n"
      << shown(files) << "one after the other they would be:\n"
      << orders;
  expectCheckClean(game, race.tool);
}

INSTANTIATE_TEST_SUITE_P(, ConcurrentSavesTest, ::testing::ValuesIn(races()),
                         [](const auto& test) { return test.param.name; });

// --- A lock held by another process ------------------------------------------------------

// Whether the process has the lock file open and sleeps: the lock's wait, which tries again
// every few milliseconds, is its only sleep with that file open.
bool waitsForTheLock(pid_t pid, const fs::path& lockFile) {
  const fs::path process = "/proc/" + std::to_string(pid);
  bool open = false;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(process / "fd", error))
    open = open || fs::read_symlink(entry.path(), error) == lockFile;
  std::istringstream call(readFile(process / "syscall"));
  long number = -1;
  call >> number;
  return open && (number == SYS_clock_nanosleep || number == SYS_nanosleep);
}

// A set that finds the lock held waits, and saves once it is released, on the level as the
// holder left it: both the holder's change and its own are there.
TEST(HeldLockTest, ASaveWaitsForTheLockThenSavesOnWhatTheHolderLeft) {
  const GameDirectory game;
  monsters(game);
  const fs::path lockFile = game.game() / ".ordwick-lock";
  const int held = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);

  ProgramRun set(Tool::ordmon, addOrc, game.root());
  waitFor([&] { return set.ended() || waitsForTheLock(set.pid(), lockFile); }, runDeadline);
  ASSERT_FALSE(set.ended()) << "the set did not wait for the lock:\n" << set.errors();
  // The holder's own save, made under the lock.
  game.write("monsters.1", " 3 \r\nGoblin\r\nTroll\r\nDragon\r\n");
  close(held);

  EXPECT_TRUE(set.succeeded()) << set.errors();
  EXPECT_EQ(game.read("monsters.1"), " 4 \r\nGoblin\r\nTroll\r\nDragon\r\nOrc\r\n");
  expectCheckClean(game, Tool::ordmon);
}

// --- The player screen and a set ----------------------------------------------------------

// Environment variables set for the life of the object (for a program started meanwhile).
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      const std::string name = entry.substr(0, entry.find('='));
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name.c_str(), entry.substr(name.size() + 1).c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, old] : saved_) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

constexpr std::string_view listPrompt = "What is the number to edit";

// The player screen, past its notice, with Bob renamed to Robert on his edit screen, not saved.
std::unique_ptr<e2e::PtySession> screenWithBobRenamed(const GameDirectory& game,
                                                      const std::vector<std::string>& shim) {
  e2e::Launch launch;
  launch.program = ORDEDIT_PATH;
  launch.directory = game.root();
  std::unique_ptr<e2e::PtySession> session;
  {
    const ScopedEnvironment environment(shim);
    session = std::make_unique<e2e::PtySession>(launch);
  }
  EXPECT_TRUE(session->waitForScreenText("Press any key")) << session->screenText();
  session->sendBytes(" ");
  EXPECT_TRUE(session->waitForScreenText(listPrompt)) << session->screenText();
  session->sendBytes("2\r");
  EXPECT_TRUE(session->waitForScreenText("(A)lias: Bob")) << session->screenText();
  session->sendBytes("a");
  session->sendBytes("Robert\r");
  EXPECT_TRUE(session->waitForScreenText("(A)lias: Robert")) << session->screenText();
  return session;
}

void saveAndQuit(e2e::PtySession& session) {
  session.sendBytes("q");
  session.sendBytes("y\r");
}

enum class Stalled { screen, set };

struct ScreenRace {
  Stalled stalled;
  StallPoint point;
};

void PrintTo(const ScreenRace& race, std::ostream* out) {
  *out << (race.stalled == Stalled::screen ? "screen" : "set") << " stalled, " << race.point.name;
}

std::vector<ScreenRace> screenRaces() {
  std::vector<ScreenRace> all;
  for (const Stalled stalled : {Stalled::screen, Stalled::set})
    for (const StallPoint& point : renamePoints) all.push_back({stalled, point});
  return all;
}

class ScreenAndSetTest : public ::testing::TestWithParam<ScreenRace> {};

// The screen renames Bob and saves, the set renames Alice; one of the two is stalled in its
// save while the other saves.
TEST_P(ScreenAndSetTest, BothRenamesKept) {
  const ScreenRace& race = GetParam();
  const GameDirectory game;
  players(game);
  Stall stall(game);
  const bool screenStalled = race.stalled == Stalled::screen;
  const auto session = screenWithBobRenamed(
      game, screenStalled ? stalledAt(race.point, stall.file()) : std::vector<std::string>{});
  ASSERT_FALSE(HasFailure());
  const auto listShown = [&] { return session->screenContains(listPrompt); };
  // Back on the list after the save, or stopped by a failure of it.
  const auto saveOver = [&] { return listShown() || session->screenContains("Hit any key"); };
  std::optional<ProgramRun> set;
  if (screenStalled) {
    saveAndQuit(*session);
    ASSERT_TRUE(session->waitUntil([&] { return fs::exists(stall.file()); }, runDeadline))
        << "the screen's save never reached its stall point:\n"
        << session->screenText();
    set.emplace(Tool::ordedit, renameAlice, game.root());
    waitFor([&] { return stall.secondDoneOrWaiting([&] { return set->ended(); }); }, headStart);
  } else {
    set.emplace(Tool::ordedit, renameAlice, game.root(), stalledAt(race.point, stall.file()));
    ASSERT_TRUE(stall.reached(*set));
    saveAndQuit(*session);
    session->waitUntil([&] { return stall.secondDoneOrWaiting(saveOver); }, headStart);
  }
  stall.release();

  // A set run while the screen saves may say that it could not save; the screen must save.
  expectSavedOrSaidWhy(*set, !screenStalled);
  const bool setSaved = set->succeeded();
  session->waitUntil(saveOver, runDeadline);
  if (listShown()) {
    session->sendBytes("0\r");
    const auto status = session->waitForExit();
    ASSERT_TRUE(status) << session->screenText();
    EXPECT_EQ(status->code, 0);
  } else {
    ADD_FAILURE() << "the screen's save failed:\n" << session->screenText();
  }
  const Files files = filesOf(game, Tool::ordedit);
  const std::string alice = setSaved ? "Alicia" : "Alice";
  EXPECT_EQ(files.at("namelist.dat"),
            "Alice Smith ~" + alice + "\r\nBob Jones ~Robert\r\nCarol King ~Carol\r\n")
      << shown(files);
  const std::string& records = files.at("players.dat");
  EXPECT_EQ(test_support::withoutTrailingSpaces(
                test_support::fieldBytes(records, 1, test_support::aliasColumns)),
            alice)
      << shown(files);
  EXPECT_EQ(test_support::withoutTrailingSpaces(
                test_support::fieldBytes(records, 2, test_support::aliasColumns)),
            "Robert")
      << shown(files);
  expectCheckClean(game, Tool::ordedit);
}

INSTANTIATE_TEST_SUITE_P(, ScreenAndSetTest, ::testing::ValuesIn(screenRaces()),
                         [](const auto& test) {
                           return std::string(test.param.stalled == Stalled::screen ? "Screen"
                                                                                    : "Set") +
                                  "Stalled_" + test.param.point.name;
                         });

}  // namespace
