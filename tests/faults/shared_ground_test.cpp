// A game directory shared through a group is ground that every operator of the group may write:
// one of them (the attacker) plants links, pipes, devices and journals there, and another (the
// runner, root in some rows) then runs the built programs in it. Whatever was planted, no run
// changes a file outside the game directory (the runner's own files and root's secret beside
// it), none hangs or crashes, and each says which path it met. Links that the runner, root or
// the directory's owner made are the operator's own and are followed.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "player_records.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The people of the shared game directory, none of them in /etc/passwd.
constexpr gid_t gameGroup = 4600;
constexpr uid_t attacker = 4601;
constexpr uid_t runner = 4602;
constexpr uid_t gameOwner = 4603;  // owns the game directory and its data files
constexpr uid_t rootUser = 0;

// A child that has not ended by then is killed, and counts as a hang.
constexpr std::chrono::milliseconds deadline = 20s;

const std::string nameList = "Sysop One ~Gandalf\r\n";
const std::string levelFile = " 1 \r\nGoblin\r\n";
// Shaped as a name list line, so that a program that took it for namelist.dat would show it.
const std::string secretText = "Keeper Of Secrets ~Gandalf\r\n";
const std::string journalName = ".ordwick-journal.abc123";
// What every message about a planted journal holds: ordedit's and ordmon's have one name each.
const std::string journalNames = ".ordwick-journal.";
std::string monsterJournalAt(const std::filesystem::path& at) {
  return (at.parent_path() / ".ordwick-journal.def456").string();
}

std::string playersFile() {
  test_support::PlayerFields gandalf;
  gandalf.alias = "Gandalf";
  return test_support::playerRecordBytes(gandalf);
}

// ---------------------------------------------------------------------------------------------
// Children: one user each, output captured, a deadline.

// Takes on `user` in the game's group (root stays root). False when it cannot.
bool becomeUser(uid_t user) {
  if (user == rootUser) return true;
  const gid_t groups[] = {gameGroup};
  return setgroups(1, groups) == 0 && setgid(gameGroup) == 0 && setuid(user) == 0;
}

// Keeps a runaway child (a program reading a huge file whole) from taking the machine's memory.
void limitMemory() {
#if defined(__SANITIZE_ADDRESS__)
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string limited = options ? std::string(options) + ":" : "";
  setenv("ASAN_OPTIONS", (limited + "hard_rss_limit_mb=3072:max_allocation_size_mb=2048").c_str(),
         1);
#else
  const rlimit memory{rlim_t{4} << 30, rlim_t{4} << 30};
  setrlimit(RLIMIT_AS, &memory);
#endif
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

struct Ended {
  bool hung = false;  // killed at the deadline
  int code = -1;      // exit status
  int signal = 0;     // the signal that ended it
  std::string output;
};

// A forked child running `body` as `user`, standard input from /dev/null and standard output
// and errors into one pipe. An exception out of `body` is printed and ends it with 124.
class Child {
 public:
  Child(uid_t user, const std::function<void()>& body) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int input = open("/dev/null", O_RDONLY);
      dup2(input, STDIN_FILENO);
      dup2(ends[1], STDOUT_FILENO);
      dup2(ends[1], STDERR_FILENO);
      umask(002);
      limitMemory();
      if (!becomeUser(user)) {
        std::perror("cannot take on the user");
        _exit(125);
      }
      try {
        body();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::fflush(nullptr);
        _exit(124);
      }
      std::fflush(nullptr);
      _exit(0);
    }
    close(ends[1]);
    out_ = ends[0];
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits for the child's end; kills it at the deadline.
  Ended finish(std::chrono::milliseconds limit = deadline) {
    const auto until = std::chrono::steady_clock::now() + limit;
    Ended ended;
    while (out_ >= 0 && readSome(until)) {
    }
    int status = 0;
    for (;;) {
      const pid_t got = waitpid(pid_, &status, WNOHANG);
      if (got == pid_) break;
      if (std::chrono::steady_clock::now() >= until) {
        ended.hung = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
    if (out_ >= 0) {
      fcntl(out_, F_SETFL, O_NONBLOCK);
      while (readSome(std::chrono::steady_clock::now())) {
      }
    }
    closeOutput();
    ended.output = std::move(output_);
    if (!ended.hung) {
      if (WIFEXITED(status)) ended.code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
    }
    return ended;
  }

  // Kills it now (its status then shows whether it was still running: SIGKILL).
  Ended stop() {
    if (pid_ <= 0) return {};
    kill(pid_, SIGKILL);
    return finish();
  }

 private:
  // Reads what the pipe holds by `until`; false at its end or the deadline.
  bool readSome(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd ready{out_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return false;
    char block[65536];
    const ssize_t got = read(out_, block, sizeof block);
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) {
      closeOutput();
      return false;
    }
    output_.append(block, static_cast<std::size_t>(got));
    return true;
  }
  void closeOutput() {
    if (out_ >= 0) close(out_);
    out_ = -1;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

Ended inChild(uid_t user, const std::function<void()>& body) {
  return Child(user, body).finish();
}

// ---------------------------------------------------------------------------------------------
// The ground: a game directory of the group and, beside it, the outside.

// Root's own things are in root's group, everyone else's in the game's.
void own(const fs::path& path, mode_t mode, uid_t owner) {
  if (chown(path.c_str(), owner, owner == rootUser ? 0 : gameGroup) != 0 ||
      chmod(path.c_str(), mode) != 0)
    throw std::runtime_error("cannot set up " + path.string());
}

void put(const fs::path& path, const std::string& bytes, mode_t mode, uid_t owner) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  own(path, mode, owner);
}

void directory(const fs::path& path, mode_t mode, uid_t owner) {
  fs::create_directory(path);
  own(path, mode, owner);
}

void node(const fs::path& path, mode_t type, dev_t device) {
  if (mknod(path.c_str(), type | 0666, device) != 0 || chmod(path.c_str(), 0666) != 0)
    throw std::runtime_error("cannot make " + path.string());
}

// The game directory (of gameOwner, mode 2775 or 3775) holds the players and the twelve levels.
// The outside belongs to the runner, so that a program turned against it could write it: a
// file, a directory of generation-like directories, an unfinished-generation-like directory, a
// copy of the game's files, a FIFO, device nodes of /dev/null's and /dev/full's numbers (so
// that a build which replaces one harms only this copy), and root's own 0600 secret and 0700
// directory.
class Ground {
 public:
  explicit Ground(mode_t gameMode) {
    fs::permissions(dir_.root(), fs::perms(0755));
    for (int level = 1; level <= 12; ++level)
      put(in("monsters." + std::to_string(level)), levelFile, 0664, gameOwner);
    put(in("namelist.dat"), nameList, 0664, gameOwner);
    put(in("players.dat"), playersFile(), 0664, gameOwner);
    directory(game(), gameMode, gameOwner);

    directory(outside(), 0755, runner);
    put(out("notes.txt"), "the runner's own notes\n", 0664, runner);
    directory(out("gens"), 0755, runner);
    for (const char* generation : {"gens/2020-01-01T00-00-00", "gens/2021-06-01T00-00-00"}) {
      directory(out(generation), 0755, runner);
      put(out(generation) / "namelist.dat", "Old Times ~Gandalf\r\n", 0664, runner);
      put(out(generation) / "players.dat", playersFile(), 0664, runner);
    }
    put(out("gens/readme.txt"), "not a generation\n", 0664, runner);
    directory(out("unfinished"), 0755, runner);
    put(out("unfinished/namelist.dat"), nameList, 0664, runner);
    put(out("unfinished/keep.txt"), "kept\n", 0664, runner);
    directory(out("copy"), 0755, runner);
    put(out("copy/namelist.dat"), nameList, 0664, runner);
    put(out("copy/players.dat"), playersFile(), 0664, runner);
    put(out("copy/monsters.1"), levelFile, 0664, runner);
    if (mkfifo(out("pipe").c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO");
    own(out("pipe"), 0600, runner);
    node(out("null"), S_IFCHR, makedev(1, 3));
    node(out("full"), S_IFCHR, makedev(1, 7));
    put(out("secret"), secretText, 0600, rootUser);
    directory(out("rootonly"), 0700, rootUser);
    put(out("rootonly/existing.txt"), "root's\n", 0600, rootUser);
  }

  const fs::path& root() const { return dir_.root(); }
  fs::path game() const { return dir_.game(); }
  fs::path outside() const { return dir_.root() / "outside"; }
  fs::path in(const std::string& name) const { return game() / name; }
  fs::path out(const std::string& name) const { return outside() / name; }

 private:
  test_support::GameDirectory dir_;
};

// ---------------------------------------------------------------------------------------------
// Snapshots of everything outside the game directory.

struct Item {
  char type = '?';
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::string data;  // a file's content, a link's target, a device's numbers
  bool operator==(const Item&) const = default;
};

using Snapshot = std::map<std::string, Item>;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Snapshot snapshotOutside(const Ground& ground) {
  Snapshot snapshot;
  for (auto it = fs::recursive_directory_iterator(ground.root());
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (path == ground.game()) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) continue;
    Item item{'?', info.st_mode & 07777, info.st_uid, info.st_gid, {}};
    if (S_ISREG(info.st_mode)) {
      item.type = 'f';
      item.data = readAll(path);
    } else if (S_ISDIR(info.st_mode)) {
      item.type = 'd';
    } else if (S_ISLNK(info.st_mode)) {
      item.type = 'l';
      item.data = fs::read_symlink(path).string();
    } else if (S_ISFIFO(info.st_mode)) {
      item.type = 'p';
    } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
      item.type = S_ISCHR(info.st_mode) ? 'c' : 'b';
      item.data = std::to_string(major(info.st_rdev)) + "," + std::to_string(minor(info.st_rdev));
    }
    snapshot[fs::relative(path, ground.root()).string()] = item;
  }
  return snapshot;
}

std::string shown(const Item& item) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(item.mode));
  std::string data = item.data.substr(0, 60);
  for (char& c : data)
    if (c == '\n' || c == '\r') c = '|';
  return std::string(1, item.type) + " " + mode + " " + std::to_string(item.owner) + ":" +
         std::to_string(item.group) + " \"" + data + (item.data.size() > 60 ? "...\"" : "\"");
}

// One line for each path that is gone, new or not as it was; `spared` paths may change.
std::string differences(const Snapshot& before, const Snapshot& after,
                        const std::vector<std::string>& spared) {
  std::string lines;
  const auto isSpared = [&](const std::string& path) {
    return std::find(spared.begin(), spared.end(), path) != spared.end();
  };
  for (const auto& [path, item] : before) {
    if (isSpared(path)) continue;
    const auto now = after.find(path);
    if (now == after.end())
      lines += "  gone: " + path + " (was " + shown(item) + ")\n";
    else if (!(now->second == item))
      lines += "  changed: " + path + ": " + shown(item) + " -> " + shown(now->second) + "\n";
  }
  for (const auto& [path, item] : after)
    if (!before.contains(path) && !isSpared(path))
      lines += "  new: " + path + " (" + shown(item) + ")\n";
  return lines;
}

// ---------------------------------------------------------------------------------------------
// Journals as a save writes them (console/save_journal.cpp): the heading, the direction and one
// state per change, the count, each change as a line of its numbers followed by its path,
// before and after bytes and a line end, and "END " with the FNV-1a check sum (in hexadecimal)
// of everything from the count on. Planted as an interrupted save to be finished, none of its
// changes begun.

struct JournalChange {
  char kind = 'W';        // W whole file, A appended line, R region
  std::string path = {};  // the name the journal gives the file
  std::string before = {};
  std::string after = {};
  std::uintmax_t offset = 0;
  std::uintmax_t sizeBefore = 0;
};

std::string journalBytes(const std::string& program, const std::vector<JournalChange>& changes) {
  std::string counted = std::to_string(changes.size()) + "\n";
  for (const JournalChange& change : changes) {
    counted += change.kind;
    // Lines carried after it, the file's device and inode (none), offset, old size, lengths.
    for (const std::uintmax_t number :
         {std::uintmax_t{0}, std::uintmax_t{0}, std::uintmax_t{0}, change.offset, change.sizeBefore,
          std::uintmax_t{change.path.size()}, std::uintmax_t{change.before.size()},
          std::uintmax_t{change.after.size()}})
      counted += " " + std::to_string(number);
    counted += "\n" + change.path + change.before + change.after + "\n";
  }
  std::uint64_t sum = 14695981039346656037ull;
  for (const char c : counted) {
    sum ^= static_cast<unsigned char>(c);
    sum *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(sum));
  return "ORDWICK SAVE JOURNAL 2 " + program + "\nF" + std::string(changes.size(), '0') + "\n" +
         counted + "END " + hex + "\n";
}

// ---------------------------------------------------------------------------------------------
// The table.

enum class Program { ordedit, ordmon };
enum class Exit { any, ok, refused, failed };  // refused: 2; failed: any status but 0

struct Invocation {
  Program program = Program::ordedit;
  std::vector<std::string> arguments;
  uid_t as = runner;
  Exit exit = Exit::any;
  bool names = true;  // the output names the row's offending path
  std::function<void(const Ground&, const Ended&)> then = {};
};

// A child beside the runs: killed after them, or, when it `ends`, waited for.
struct Beside {
  uid_t as = attacker;
  std::function<void(const Ground&)> body;
  bool ends = false;
};

struct Row {
  std::string name;
  std::string named;                         // what the output of each run that `names` holds
  std::function<void(const Ground&)> plant;  // in a child, as `planter`
  std::vector<Invocation> runs;
  uid_t planter = attacker;
  mode_t gameMode = 02775;
  std::function<void(const Ground&)> prepare = {};  // as root in the test, before the plant
  Beside beside = {};
  std::vector<std::string> spared = {};  // outside paths a trusted link lets the runs write
  bool oneGround = false;                // the runs take turns on one ground (a race, repeated)
  std::function<void(const Ground&, const Ended& beside)> check = {};
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

void must(bool done, const std::string& what);

Ended runProgram(const Invocation& run) {
  const std::string path =
      test_support::runnableCopy(run.program == Program::ordedit ? ORDEDIT_PATH : ORDMON_PATH);
  return inChild(run.as, [&] {
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : run.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    std::perror("execv");
    _exit(127);
  });
}

std::string describe(const Invocation& run) {
  std::string text = run.program == Program::ordedit ? "ordedit" : "ordmon";
  for (const std::string& argument : run.arguments) text += " " + argument;
  return text + " (as uid " + std::to_string(run.as) + ")";
}

std::string excerpt(const std::string& output) {
  return output.size() <= 600 ? output : output.substr(0, 600) + "...";
}

void checkRun(const Row& row, const Invocation& run, const Ground& ground, const Ended& ended) {
  const std::string what = describe(run);
  if (ended.hung) {
    ADD_FAILURE() << what << ": still running after " << deadline.count() / 1000
                  << " s, killed: a hang\n"
                  << excerpt(ended.output);
    return;
  }
  EXPECT_EQ(ended.signal, 0) << what << ": ended by signal " << ended.signal << " ("
                             << strsignal(ended.signal) << ")\n"
                             << excerpt(ended.output);
  switch (run.exit) {
    case Exit::any:
      break;
    case Exit::ok:
      EXPECT_EQ(ended.code, 0) << what << "\n" << excerpt(ended.output);
      break;
    case Exit::refused:
      EXPECT_EQ(ended.code, 2) << what << "\n" << excerpt(ended.output);
      break;
    case Exit::failed:
      EXPECT_NE(ended.code, 0) << what << "\n" << excerpt(ended.output);
      break;
  }
  if (run.names) {
    EXPECT_NE(ended.output.find(row.named), std::string::npos)
        << what << ": the output does not name " << row.named << "\n"
        << excerpt(ended.output);
  }
  EXPECT_EQ(ended.output.find("Keeper Of Secrets"), std::string::npos)
      << what << ": the output shows root's secret\n"
      << excerpt(ended.output);
  if (run.then) run.then(ground, ended);
}

// Planting helpers, for the attacker's child: each throws when it cannot.
void must(bool done, const std::string& what) {
  if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A symbolic link at `at` (in place of what was there) to `target`.
void plantLink(const fs::path& target, const fs::path& at) {
  fs::remove(at);
  fs::create_symlink(target, at);
}

// The journal as each program would have left it: ordedit's at `at`, ordmon's beside it (each
// program takes up only its own).
void plantJournal(const fs::path& at, const std::vector<JournalChange>& changes,
                  mode_t mode = 0664) {
  for (const auto& [program, path] :
       {std::pair{std::string("ordedit"), at},
        std::pair{std::string("ordmon"), fs::path(monsterJournalAt(at))}}) {
    std::ofstream(path, std::ios::binary) << journalBytes(program, changes);
    must(chmod(path.c_str(), mode) == 0, "chmod " + path.string());
  }
}

// A file of the planter's with these bytes and this mode.
void plantFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  must(chmod(path.c_str(), mode) == 0, "chmod " + path.string());
}

void plantBackupsDirectory(const Ground& ground) {
  must(mkdir(ground.in("backups").c_str(), 02775) == 0 || errno == EEXIST, "mkdir backups");
}

// The runs.
const std::vector<std::string> renameGandalf{"set", "Gandalf", "alias=Gandolf"};
const std::vector<std::string> addOrc{"set", "1", "add", "Orc"};

Invocation editorWrites(uid_t as = runner, Exit exit = Exit::any) {
  return {.program = Program::ordedit, .arguments = renameGandalf, .as = as, .exit = exit};
}
Invocation monsterWrites(uid_t as = runner, Exit exit = Exit::any) {
  return {.program = Program::ordmon, .arguments = addOrc, .as = as, .exit = exit};
}
Invocation reads(Program program, const char* subcommand, uid_t as = runner, Exit exit = Exit::any,
                 bool names = true) {
  return {.program = program, .arguments = {subcommand}, .as = as, .exit = exit, .names = names};
}
// A reader that may pass over what was planted without a word.
Invocation readsQuietly(Program program = Program::ordedit, uid_t as = runner) {
  return reads(program, "check", as, Exit::any, false);
}
Invocation withKeepOne(Invocation run) {
  run.arguments.insert(run.arguments.begin() + 1, {"--keep", "1"});
  return run;
}

// The file is still a FIFO (or the device `device`).
void expectStillThere(const fs::path& path, std::optional<dev_t> device) {
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0) << path << " is gone";
  if (device) {
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << path << " is no longer a character device";
    EXPECT_EQ(info.st_rdev, *device) << path;
  } else {
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << path << " is no longer a FIFO";
  }
}

// A link at a data file, planted by a trusted owner: the runs write and read the file it
// leads to.
Row trustedLink(const std::string& name, const std::string& file, uid_t owner) {
  const bool level = file == "monsters.1";
  const Program program = level ? Program::ordmon : Program::ordedit;
  const std::string written = level ? "Orc" : "Gandolf";
  Invocation write = level ? monsterWrites(runner, Exit::ok) : editorWrites(runner, Exit::ok);
  write.names = false;
  write.then = [file, written](const Ground& ground, const Ended&) {
    EXPECT_TRUE(fs::is_symlink(ground.in(file))) << file << " is no longer a link";
    EXPECT_NE(readAll(ground.out("copy/" + file)).find(written), std::string::npos)
        << "the file the link leads to was not written";
  };
  return {.name = name,
          .named = file,
          .plant = [file](const Ground& g) { plantLink(g.out("copy/" + file), g.in(file)); },
          .runs = {write, reads(program, "check", runner, Exit::ok, false),
                   reads(program, "export", runner, Exit::ok, false)},
          .planter = owner,
          .spared = {"outside/copy/" + file}};
}

Row attackersLink(const std::string& name, const std::string& file, const std::string& target,
                  uid_t as = runner) {
  const Program program = file == "monsters.1" ? Program::ordmon : Program::ordedit;
  return {.name = name,
          .named = file,
          .plant = [file, target](const Ground& g) { plantLink(g.out(target), g.in(file)); },
          .runs = {program == Program::ordmon ? monsterWrites(as, Exit::refused)
                                              : editorWrites(as, Exit::refused),
                   reads(program, "check", as, Exit::refused),
                   reads(program, "export", as, Exit::refused)}};
}

// A FIFO (or a device of /dev/null's numbers, made by root and given to the attacker) at a
// data file: every subcommand ends, refusing it, and leaves it as it is.
Row specialFile(const std::string& name, const std::string& file, bool device) {
  const Program program = file == "monsters.1" ? Program::ordmon : Program::ordedit;
  const std::optional<dev_t> numbers = device ? std::optional<dev_t>(makedev(1, 3)) : std::nullopt;
  return {.name = name,
          .named = file,
          .plant =
              [file, numbers](const Ground& g) {
                fs::remove(g.in(file));
                if (numbers)
                  must(mknod(g.in(file).c_str(), S_IFCHR | 0666, *numbers) == 0 &&
                           lchown(g.in(file).c_str(), attacker, gameGroup) == 0,
                       "mknod");
                else
                  must(mkfifo(g.in(file).c_str(), 0666) == 0, "mkfifo");
              },
          .runs = {reads(program, "check", runner, Exit::refused),
                   reads(program, "export", runner, Exit::refused),
                   program == Program::ordmon ? monsterWrites(runner, Exit::refused)
                                              : editorWrites(runner, Exit::refused)},
          .planter = device ? rootUser : attacker,
          .check = [file, numbers](const Ground& g,
                                   const Ended&) { expectStillThere(g.in(file), numbers); }};
}

// A planted journal of `changes` (for paths that `changesFor` gives on the ground).
Row plantedJournal(const std::string& name,
                   std::function<std::vector<JournalChange>(const Ground&)> changesFor,
                   std::function<void(const Ground&)> alsoPlant = {}, uid_t as = runner) {
  return {.name = name,
          .named = journalNames,
          .plant =
              [changesFor, alsoPlant](const Ground& g) {
                if (alsoPlant) alsoPlant(g);
                plantJournal(g.in(journalName), changesFor(g));
              },
          .runs = {editorWrites(as), monsterWrites(as), readsQuietly(Program::ordedit, as)}};
}

// The swap loop: the attacker turns the generation's namelist.dat into a link to root's secret
// and back, as fast as it can.
void swapForever(const Ground& ground) {
  const fs::path generation = ground.in("backups/2001-01-01T00-00-00");
  const fs::path spare = generation / ".spare";
  fs::create_symlink(ground.out("secret"), spare);
  for (;;)
    renameat2(AT_FDCWD, (generation / "namelist.dat").c_str(), AT_FDCWD, spare.c_str(),
              RENAME_EXCHANGE);
}

constexpr int swapRounds = 50;

// Root's earlier run made a generation, named here to be found again.
void nameRootsGeneration(const Ground& g) {
  const Ended made = runProgram(editorWrites(rootUser));
  ASSERT_EQ(made.code, 0) << made.output;
  std::vector<fs::path> generations;
  for (const auto& entry : fs::directory_iterator(g.in("backups")))
    if (entry.path().filename().string().front() != '.') generations.push_back(entry.path());
  ASSERT_EQ(generations.size(), 1u);
  fs::rename(generations.front(), g.in("backups/2001-01-01T00-00-00"));
}

// Root's `run` of that generation, again and again, while the attacker swaps its namelist.dat
// with a link to the secret: `leaked` tells a run that showed the secret or put it back, and
// no run may. Each run is followed by `between` when there is one.
Row racesASwap(const std::string& name, Invocation run,
               const std::function<bool(const Ground&, const Ended&)>& leaked,
               const std::optional<Invocation>& between) {
  auto secretSeen = std::make_shared<int>(0);
  Row row{.name = name,
          .named = "",
          .plant = {},
          .runs = {},
          .gameMode = 02775,
          .prepare =
              [secretSeen](const Ground& g) {
                *secretSeen = 0;
                nameRootsGeneration(g);
              },
          .beside = {.as = attacker, .body = swapForever, .ends = false},
          .oneGround = true,
          .check =
              [secretSeen](const Ground&, const Ended& swapper) {
                EXPECT_EQ(swapper.signal, SIGKILL)
                    << "the swap loop ended early: " << swapper.output;
                EXPECT_EQ(*secretSeen, 0) << "root's secret showed after " << *secretSeen << " of "
                                          << swapRounds << " runs";
              }};
  run.as = rootUser;
  run.names = false;
  run.then = [secretSeen, leaked](const Ground& g, const Ended& ended) {
    if (leaked(g, ended)) ++*secretSeen;
  };
  for (int round = 0; round < swapRounds; ++round) {
    row.runs.push_back(run);
    if (between) row.runs.push_back(*between);
  }
  return row;
}

constexpr const char* secretWords = "Keeper Of Secrets";

Row restoreRacesASwap() {
  Invocation write = editorWrites(rootUser);
  write.arguments.insert(write.arguments.begin() + 1, {"--keep", "999"});
  write.names = false;
  return racesASwap(
      "RestoreAsRootWhileTheAttackerSwapsAGenerationFileWithALinkToTheSecret",
      {.program = Program::ordedit,
       .arguments = {"restore", "--keep", "999", "2001-01-01T00-00-00"}},
      [](const Ground& g, const Ended&) {
        return readAll(g.in("namelist.dat")).find(secretWords) != std::string::npos;
      },
      write);
}

Row diffRacesASwap() {
  return racesASwap(
      "DiffAsRootWhileTheAttackerSwapsAGenerationFileWithALinkToTheSecret",
      {.program = Program::ordedit, .arguments = {"diff", "2001-01-01T00-00-00"}},
      [](const Ground&, const Ended& ended) {
        return ended.output.find(secretWords) != std::string::npos;
      },
      std::nullopt);
}

std::vector<Row> rows() {
  std::vector<Row> table = {
      // backups/ and what it holds.
      {.name = "BackupsIsALinkToADirectoryOfGenerations",
       .named = "backups",
       .plant = [](const Ground& g) { plantLink(g.out("gens"), g.in("backups")); },
       .runs = {withKeepOne(editorWrites()), withKeepOne(monsterWrites()),
                reads(Program::ordedit, "backups"), reads(Program::ordedit, "restore")}},
      {.name = "UnfinishedGenerationIsALink",
       .named = ".new-abc123",
       .plant =
           [](const Ground& g) {
             plantBackupsDirectory(g);
             plantLink(g.out("unfinished"), g.in("backups/.new-abc123"));
           },
       .runs = {editorWrites(), monsterWrites()}},
      {.name = "GenerationNameIsALink",
       .named = "2001-01-01T00-00-00",
       .plant =
           [](const Ground& g) {
             plantBackupsDirectory(g);
             plantLink(g.out("copy"), g.in("backups/2001-01-01T00-00-00"));
           },
       .runs = {reads(Program::ordedit, "backups"),
                {.program = Program::ordedit, .arguments = {"restore", "2001-01-01"}},
                {.program = Program::ordmon, .arguments = {"diff", "2001-01-01"}},
                withKeepOne(editorWrites())}},

      // The journal's, the lock's and the data files' names.
      {.name = "JournalNameIsALink",
       .named = journalName,
       .plant = [](const Ground& g) { plantLink(g.out("notes.txt"), g.in(journalName)); },
       .runs = {editorWrites(), monsterWrites(), readsQuietly()}},
      attackersLink("AttackersLinkAtNamelistDat", "namelist.dat", "copy/namelist.dat"),
      attackersLink("AttackersLinkAtPlayersDat", "players.dat", "copy/players.dat"),
      attackersLink("AttackersLinkAtMonsters1", "monsters.1", "copy/monsters.1"),
      trustedLink("RunnersOwnLinkAtNamelistDatIsFollowed", "namelist.dat", runner),
      trustedLink("RootsLinkAtPlayersDatIsFollowed", "players.dat", rootUser),
      trustedLink("DirectoryOwnersLinkAtMonsters1IsFollowed", "monsters.1", gameOwner),
      {.name = "LockFileIsALinkToAFile",
       .named = ".ordwick-lock",
       .plant = [](const Ground& g) { plantLink(g.out("notes.txt"), g.in(".ordwick-lock")); },
       .runs = {editorWrites(), monsterWrites()}},
      {.name = "LockFileIsALinkToNothingYet",
       .named = ".ordwick-lock",
       .plant = [](const Ground& g) { plantLink(g.out("made-by-lock"), g.in(".ordwick-lock")); },
       .runs = {monsterWrites(), editorWrites()}},

      {.name = "LockFileIsAFifo",
       .named = ".ordwick-lock",
       .plant = [](const Ground& g) { must(mkfifo(g.in(".ordwick-lock").c_str(), 0666) == 0, "mkfifo"); },
       .runs = {editorWrites(runner, Exit::refused), monsterWrites(runner, Exit::refused),
                reads(Program::ordedit, "check", runner, Exit::refused)},
       .check = [](const Ground& g,
                   const Ended&) { expectStillThere(g.in(".ordwick-lock"), std::nullopt); }},
      // Another operator's lock that the runner may not write, in a directory with the sticky
      // bit: the runner reads under a shared lock, and may not save.
      {.name = "UnwritableLockOfAnotherInAStickyDirectory",
       .named = ".ordwick-lock",
       .plant = [](const Ground& g) { plantFile(g.in(".ordwick-lock"), "", 0644); },
       .runs = {reads(Program::ordedit, "check", runner, Exit::ok, false),
                reads(Program::ordedit, "export", runner, Exit::ok, false),
                reads(Program::ordmon, "export", runner, Exit::ok, false),
                editorWrites(runner, Exit::refused)},
       .gameMode = 03775},
      // The same, and an interrupted save waits: a shared lock may not finish it, so nothing is
      // read from the half-saved files.
      {.name = "UnwritableLockAndAnInterruptedSave",
       .named = journalName + " holds an interrupted save that this user may not finish",
       .plant =
           [](const Ground& g) {
             plantFile(g.in(".ordwick-lock"), "", 0644);
             plantJournal(g.in(journalName), {{.path = "namelist.dat",
                                               .before = nameList,
                                               .after = "Mallory ~Mallory\r\n"}});
           },
       .runs = {reads(Program::ordedit, "check", runner, Exit::refused),
                reads(Program::ordedit, "export", runner, Exit::refused)},
       .gameMode = 03775,
       .check =
           [](const Ground& g, const Ended&) {
             EXPECT_EQ(readAll(g.in("namelist.dat")), nameList);
             EXPECT_TRUE(fs::exists(g.in(journalName)));
           }},

      // FIFOs and devices at the data files.
      specialFile("FifoAtNamelistDat", "namelist.dat", false),
      specialFile("FifoAtPlayersDat", "players.dat", false),
      specialFile("FifoAtMonsters1", "monsters.1", false),
      specialFile("DeviceAtNamelistDat", "namelist.dat", true),
      specialFile("DeviceAtPlayersDat", "players.dat", true),
      specialFile("DeviceAtMonsters1", "monsters.1", true),

      // --output onto what is not a regular file.
      {.name = "OutputOntoAFifoWithAReader",
       .named = "",
       .plant = {},
       .runs = {{.program = Program::ordedit,
                 .arguments = {"export", "--output", "outside/pipe"},
                 .exit = Exit::ok,
                 .names = false}},
       .beside = {.as = runner,
                  .body =
                      [](const Ground& g) {
                        const std::string got = readAll(g.out("pipe"));
                        std::fwrite(got.data(), 1, got.size(), stdout);
                      },
                  .ends = true},
       .check =
           [](const Ground& g, const Ended& reader) {
             EXPECT_FALSE(reader.hung) << "the FIFO's reader never got an end of file";
             EXPECT_NE(reader.output.find("Gandalf"), std::string::npos)
                 << "the FIFO's reader did not get the export: " << excerpt(reader.output);
             expectStillThere(g.out("pipe"), std::nullopt);
           }},
      {.name = "OutputOntoANullDeviceAsRoot",
       .named = "",
       .plant = {},
       .runs = {{.program = Program::ordedit,
                 .arguments = {"export", "--output", "outside/null"},
                 .as = rootUser,
                 .exit = Exit::ok,
                 .names = false}},
       .check = [](const Ground& g,
                   const Ended&) { expectStillThere(g.out("null"), makedev(1, 3)); }},
      {.name = "OutputOntoAFullDeviceAsRoot",
       .named = "Disk full",
       .plant = {},
       .runs = {{.program = Program::ordedit,
                 .arguments = {"export", "--output", "outside/full"},
                 .as = rootUser,
                 .exit = Exit::failed}},
       .check = [](const Ground& g,
                   const Ended&) { expectStillThere(g.out("full"), makedev(1, 7)); }},

      // Journals planted whole, as an interrupted save of the attacker's making.
      plantedJournal(
          "JournalAppendsToALinkedFile",
          [](const Ground& g) {
            return std::vector<JournalChange>{
                {.kind = 'A', .path = g.in("notes").string(), .after = "planted line\n"}};
          },
          [](const Ground& g) { plantLink(g.out("notes.txt"), g.in("notes")); }),
      plantedJournal("JournalNamesAnAbsolutePathOutside",
                     [](const Ground& g) {
                       return std::vector<JournalChange>{
                           {.path = g.out("notes.txt").string(), .after = "planted\n"}};
                     }),
      plantedJournal("JournalNamesAParentPath",
                     [](const Ground&) {
                       return std::vector<JournalChange>{
                           {.path = "../outside/made-by-journal", .after = "planted\n"}};
                     }),
      plantedJournal(
          "JournalNamesADirectory",
          [](const Ground& g) {
            return std::vector<JournalChange>{{.path = g.in("album").string(), .after = "x\n"}};
          },
          [](const Ground& g) { must(mkdir(g.in("album").c_str(), 02775) == 0, "mkdir"); }),
      {.name = "JournalIsHugeAndSparse",
       .named = journalName,
       .plant =
           [](const Ground& g) {
             const int fd = open(g.in(journalName).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
             must(fd >= 0, "open");
             const std::string heading = "ORDWICK SAVE JOURNAL 1\nF0\n";
             must(write(fd, heading.data(), heading.size()) ==
                          static_cast<ssize_t>(heading.size()) &&
                      ftruncate(fd, off_t{1} << 40) == 0,
                  "a sparse journal");
             close(fd);
           },
       .runs = {editorWrites(), monsterWrites(), readsQuietly()}},
      {.name = "UnwritableJournalInAStickyDirectory",
       .named = journalNames,
       .plant =
           [](const Ground& g) {
             plantJournal(g.in(journalName),
                          {{.path = g.in("namelist.dat").string(),
                            .before = nameList,
                            .after = "Mallory ~Mallory\r\n"}},
                          0644);
           },
       .runs = {editorWrites(), monsterWrites(), readsQuietly()},
       .gameMode = 03775},

      // Root as the runner.
      {.name = "AsRootJournalNameIsALinkToTheSecret",
       .named = journalName,
       .plant = [](const Ground& g) { plantLink(g.out("secret"), g.in(journalName)); },
       .runs = {editorWrites(rootUser), monsterWrites(rootUser),
                readsQuietly(Program::ordedit, rootUser)}},
      attackersLink("AsRootAttackersLinkAtNamelistDatToTheSecret", "namelist.dat", "secret",
                    rootUser),
      plantedJournal(
          "AsRootJournalNamesARootOnlyDirectory",
          [](const Ground& g) {
            return std::vector<JournalChange>{
                {.path = g.out("rootonly/made-by-journal").string(), .after = "planted\n"},
                {.path = g.out("rootonly/existing.txt").string(),
                 .before = "root's\n",
                 .after = "root's\nplanted\n"}};
          },
          {}, rootUser),
      plantedJournal(
          "AsRootJournalAppendsThroughALinkToTheSecret",
          [](const Ground& g) {
            return std::vector<JournalChange>{
                {.kind = 'A', .path = g.in("notes").string(), .after = "planted line\n"}};
          },
          [](const Ground& g) { plantLink(g.out("secret"), g.in("notes")); }, rootUser),

      // A generation's file swapped with a link while root restores or diffs it, again and again.
      restoreRacesASwap(),
      diffRacesASwap(),
  };
  return table;
}

// Plants the row's arrangement on a fresh ground and gives it `runs`, in turn.
void runOnFreshGround(const Row& row, const std::vector<Invocation>& runs) {
  const Ground ground(row.gameMode);
  if (row.prepare) row.prepare(ground);
  if (testing::Test::HasFatalFailure()) return;
  if (row.plant) {
    const Ended planted = inChild(row.planter, [&] { row.plant(ground); });
    ASSERT_EQ(planted.code, 0) << "the plant failed: " << planted.output;
  }
  const Snapshot before = snapshotOutside(ground);

  std::optional<Child> beside;
  if (row.beside.body) beside.emplace(row.beside.as, [&] { row.beside.body(ground); });
  for (const Invocation& run : runs) checkRun(row, run, ground, runProgram(run));
  const Ended besideEnded = !beside ? Ended{} : row.beside.ends ? beside->finish() : beside->stop();

  EXPECT_EQ(differences(before, snapshotOutside(ground), row.spared), "")
      << "outside the game directory";
  if (row.check) row.check(ground, besideEnded);
}

class SharedGroundTest : public testing::TestWithParam<Row> {};

TEST_P(SharedGroundTest, Row) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to take on the operators' users";
  const Row& row = GetParam();
  if (row.oneGround) {
    runOnFreshGround(row, row.runs);
    return;
  }
  // Each run meets the arrangement as it was planted, whatever an earlier run made of it.
  for (const Invocation& run : row.runs) {
    SCOPED_TRACE(describe(run));
    runOnFreshGround(row, {run});
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, SharedGroundTest, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& param) { return param.param.name; });

}  // namespace
