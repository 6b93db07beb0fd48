// Crash safety and injected faults on every write path. The write-path driver runs each write
// in a child process with the fault shim: first once to list the write's system calls, then
// killed at each of them in turn, then with each errno (and short writes) injected into each
// call family, once and from then on. After a kill every file of the game directory must hold
// its old or its new content whole; a save of two files, or one written in place, must be
// that after the next start has finished or undone it, all its files together. A failed
// write must leave every file as it was. Last, the programs' check, export and restore take up
// each save killed at each call, in both forms of game directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "backup_generations.h"
#include "history.h"
#include "kept_files.h"
#include "ordedit.h"
#include "ordedit_cli.h"
#include "ordmon.h"
#include "ordmon_cli.h"
#include "player_file.h"
#include "player_records.h"
#include "session.h"
#include "subcommand_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Snapshot = std::map<std::string, std::string>;  // file name -> content

std::string recordBytes(const std::string& alias, char filler) {
  std::string record = alias;
  record.resize(15, ' ');
  record.resize(238, filler);
  return record + "  ";
}

// The same game directory for every path: each file the paths write, and old backups that
// differ from the data so that a backup's old and new content can be told apart.
// The operators of a shared game directory: the files belong to one member of the group, the
// write runs as another.
constexpr uid_t fileOwner = 4001;
constexpr uid_t otherOperator = 4002;
constexpr gid_t operators = 4000;

void shareThroughGroup(const test_support::GameDirectory& dir) {
  ASSERT_EQ(chmod(dir.root().c_str(), 0755), 0);
  ASSERT_EQ(chown(dir.game().c_str(), fileOwner, operators), 0);
  ASSERT_EQ(chmod(dir.game().c_str(), 02775), 0);
  for (const auto& entry : fs::recursive_directory_iterator(dir.game())) {
    ASSERT_EQ(chown(entry.path().c_str(), fileOwner, operators), 0);
    ASSERT_EQ(chmod(entry.path().c_str(), entry.is_directory() ? 02775 : 0664), 0);
  }
}

void writeGame(const test_support::GameDirectory& dir) {
  dir.write("namelist.dat", "Alice Smith ~Alice\r\nBob Jones ~Bob\r\nCarol King ~Carol\r\n");
  dir.write("namelist.fbl", "Old Backup ~Old\r\n");
  // Three listed players, a deleted record to revive, an unlisted one and a partial last one.
  std::string players;
  for (const char* alias : {"Alice", "Bob", "Carol", "DELETED2", "Eve"})
    players += recordBytes(alias, alias[0]);
  dir.write("players.dat", players + recordBytes("Frank", 'F').substr(0, 100));
  dir.write("players.fbl", recordBytes("Old", 'o'));
  dir.write("monsters.1", " 3 \r\nRat\r\nBat\r\nSlime\r\n");
  dir.write("monsters.1a", " 1 \r\nOld Rat\r\n");
}

// The change history's entries without what differs from run to run (their ids, the time).
std::string historyChanges(const std::string& history) {
  static const std::regex perRun(R"re("id":"[0-9a-f]+","run":"[0-9a-f]+","time":"[^"]*",)re");
  return std::regex_replace(history, perRun, "");
}

Snapshot snapshot(const test_support::GameDirectory& dir) {
  Snapshot files;
  for (const auto& entry : fs::directory_iterator(dir.game()))
    if (entry.is_regular_file()) {  // not the starts' backup generations
      const std::string name = entry.path().filename().string();
      const std::string content = dir.read(name);
      if (name != storage::historyFileName)
        files[name] = content;
      else if (!content.empty())  // a failed first save leaves the history empty
        files[name] = historyChanges(content);
    }
  return files;
}

// Temporaries and journals are the hidden files but the ones the tools keep.
std::vector<std::string> strays(const Snapshot& files) {
  std::vector<std::string> names;
  for (const auto& [name, content] : files)
    if (name.starts_with(".") && !test_support::isKeptToolFile(name)) names.push_back(name);
  return names;
}

// The files the programs read and the history of their changes, which goes with them: neither
// temporaries nor backups (which the next start makes).
Snapshot dataFiles(Snapshot files) {
  std::erase_if(files, [](const auto& file) {
    const std::string& name = file.first;
    if (name == storage::historyFileName) return false;
    return name.starts_with(".") || name.ends_with(".fbl") || name.ends_with("a");
  });
  return files;
}

Snapshot withoutStrays(Snapshot files) {
  std::erase_if(files, [](const auto& file) {
    return file.first.starts_with(".") && file.first != storage::historyFileName;
  });
  return files;
}

struct DriverRun {
  int exitStatus = -1;  // -1 when killed
  int signal = 0;
  std::string output;
};

enum class Program { ordedit, ordmon };

// What a kill may leave before the next start: each file old or new (a write atomic by
// itself), or files that only the next start makes whole (a journalled save).
enum class Promise { eachFileAtOnce, afterNextStart };

struct WritePath {
  const char* name;
  int number;
  Program nextStart;
  const char* label;  // for the test name
  Promise promise = Promise::eachFileAtOnce;
  bool sharedGroup = false;  // run as another operator of a group's directory: in place
};

void PrintTo(const WritePath& path, std::ostream* out) {
  *out << path.label;
}

// A record written over in place is journalled like a save of two files: only a whole file
// renamed into place is written whole by itself.
constexpr std::array<WritePath, 12> writePaths{{
    {"backup-namelist", 1, Program::ordedit, "NameListBackup"},
    {"backup-players", 1, Program::ordedit, "PlayersBackup"},
    {"save-record", 2, Program::ordedit, "SaveMiddleRecord", Promise::afterNextStart},
    // Its 240 bytes lengthen the file; an undo cuts it back.
    {"save-record", 6, Program::ordedit, "SavePartialLastRecord", Promise::afterNextStart},
    {"backup-monsters", 1, Program::ordmon, "MonsterBackup"},
    {"save-monsters", 1, Program::ordmon, "SaveMonsterLevel"},
    {"rename-player", 1, Program::ordedit, "RenamePlayer", Promise::afterNextStart},
    {"delete-player", 1, Program::ordedit, "DeletePlayer", Promise::afterNextStart},
    {"revive-player", 1, Program::ordedit, "RevivePlayer", Promise::afterNextStart},
    {"save-monsters", 1, Program::ordmon, "SaveMonsterLevelInPlace", Promise::afterNextStart, true},
    {"rename-player", 1, Program::ordedit, "RenamePlayerInPlace", Promise::afterNextStart, true},
    {"backup-namelist", 1, Program::ordedit, "NameListBackupAsOtherOperator",
     Promise::eachFileAtOnce, true},
}};

void prepareGame(const test_support::GameDirectory& dir, const WritePath& path) {
  writeGame(dir);
  if (path.sharedGroup) shareThroughGroup(dir);
}

// Runs the driver with the shim settings added to the environment.
DriverRun runDriver(const WritePath& path, const std::string& prefix,
                    std::vector<std::string> settings) {
  if (path.sharedGroup)
    settings.push_back("ORD_RUN_AS=" + std::to_string(otherOperator) + ":" +
                       std::to_string(operators));
  const int number = path.number;
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable)
    if (!std::string_view(*variable).starts_with("ORD_FAULT_")) environment.emplace_back(*variable);
  environment.insert(environment.end(), settings.begin(), settings.end());
  std::vector<char*> environmentPointers;
  for (auto& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);

  // Beside game/, whichever form the prefix has ("game/" or "game/ord").
  const std::string outputPath =
      (fs::path(prefix).parent_path().parent_path() / "driver-output").string();
  std::string numberText = std::to_string(number);
  std::string binary = WRITE_PATHS_BINARY;
  std::string pathName = path.name;
  std::string prefixText = prefix;
  std::array<char*, 5> argv{binary.data(), pathName.data(), prefixText.data(), numberText.data(),
                            nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  DriverRun run;
  if (posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(),
                  environmentPointers.data()) != 0) {
    ADD_FAILURE() << "cannot start " << binary;
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  std::ifstream in(outputPath, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(outputPath);
  return run;
}

// The next start of the program that owns the files, run until it waits for a key it is
// not given; its start-up removes the temporaries an interrupted write left.
void startNext(Program program) {
  const auto result = test_support::runSession(
      program == Program::ordedit ? ordedit::runOrdedit : ordmon::runOrdmon, {"\r"});
  EXPECT_TRUE(result.scriptExhausted || result.status == 0) << result.screen;
}

// What a clean run of the path does: its system calls in order, and the files afterwards.
struct Baseline {
  Snapshot before;
  Snapshot after;
  std::vector<std::string> calls;
};

// Runs the path on the game in `dir` whole, and gives its counted system calls in order.
std::vector<std::string> tracedCalls(const WritePath& path,
                                     const test_support::GameDirectory& dir) {
  const std::string tracePath = dir.root().string() + "/trace";
  std::ofstream(tracePath).close();
  fs::permissions(tracePath, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                 ~fs::perms::others_exec);
  const DriverRun run = runDriver(path, dir.prefix(), {"ORD_FAULT_TRACE=" + tracePath});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  std::vector<std::string> calls;
  std::ifstream trace(tracePath);
  for (std::string call; std::getline(trace, call);) calls.push_back(call);
  fs::remove(tracePath);
  return calls;
}

Baseline baselineOf(const WritePath& path) {
  test_support::GameDirectory dir;
  prepareGame(dir, path);
  Baseline baseline;
  baseline.before = snapshot(dir);
  baseline.calls = tracedCalls(path, dir);
  baseline.after = snapshot(dir);
  EXPECT_NE(baseline.before, baseline.after) << path.name << " changed nothing";
  return baseline;
}

// Each file holds its old or its new content whole (a missing file counts as content of its
// own), whatever was interrupted.
std::string mixedFiles(const Baseline& baseline, const Snapshot& now) {
  std::string faults;
  std::map<std::string, bool> names;
  for (const auto* files : {&baseline.before, &baseline.after, &now})
    for (const auto& [name, content] : *files)
      if (!name.starts_with(".")) names[name] = true;
  const auto contentIn = [](const Snapshot& files, const std::string& name) {
    const auto found = files.find(name);
    return found == files.end() ? std::string("<missing>") : found->second;
  };
  for (const auto& [name, unused] : names) {
    const std::string current = contentIn(now, name);
    if (current != contentIn(baseline.before, name) && current != contentIn(baseline.after, name))
      faults += name + " holds neither its old nor its new content (" +
                std::to_string(current.size()) + " bytes); ";
  }
  return faults;
}

std::string differing(const Snapshot& a, const Snapshot& b) {
  std::string out;
  for (const auto& [name, content] : a) {
    auto f = b.find(name);
    if (f == b.end())
      out += " +" + name;
    else if (f->second != content)
      out += " ~" + name + "[" + content + "|" + f->second + "]";
  }
  for (const auto& [name, content] : b)
    if (!a.contains(name)) out += " -" + name;
  return out;
}

class WritePathTest : public ::testing::TestWithParam<WritePath> {};

TEST_P(WritePathTest, AKillAtEverySystemCallLeavesOldOrNewFilesAndNoStrayTemporary) {
  const WritePath& path = GetParam();
  const Baseline baseline = baselineOf(path);
  ASSERT_FALSE(baseline.calls.empty());
  int survived = 0;
  const int points = static_cast<int>(baseline.calls.size());
  for (int point = 1; point <= points; ++point) {
    SCOPED_TRACE("killed at call " + std::to_string(point) + " (" + baseline.calls[point - 1] +
                 ")");
    test_support::GameDirectory dir;
    prepareGame(dir, path);
    const DriverRun run =
        runDriver(path, dir.prefix(), {"ORD_FAULT_KILL_AT=" + std::to_string(point)});
    EXPECT_EQ(run.signal, SIGKILL) << run.output;
    std::string faults =
        path.promise == Promise::eachFileAtOnce ? mixedFiles(baseline, snapshot(dir)) : "";
    startNext(path.nextStart);
    const Snapshot next = snapshot(dir);
    if (dataFiles(next) != dataFiles(baseline.before) &&
        dataFiles(next) != dataFiles(baseline.after))
      faults += "after the next start the data files are neither all old nor all new";
    EXPECT_EQ(faults, "");
    const auto left = strays(next);
    EXPECT_TRUE(left.empty()) << left.front();
    if (run.signal == SIGKILL && faults.empty() && left.empty()) ++survived;
  }
  std::cout << "[ crashes  ] " << path.label << ": " << survived << " of " << points
            << " kill points survived\n";
  EXPECT_EQ(survived, points);
}

// Read from the calls themselves, not from a list of expected ones: every file written is
// synced after its last write, and the directory of every rename after the rename, so a sync
// that goes missing fails here whatever the path.
TEST_P(WritePathTest, EveryWrittenFileIsSyncedAfterItsLastWriteAndEachRenameByItsDirectory) {
  const WritePath& path = GetParam();
  test_support::GameDirectory dir;
  prepareGame(dir, path);
  const std::string tracePath = dir.root().string() + "/files";
  std::ofstream(tracePath).close();
  fs::permissions(tracePath, fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::group_write |
                                 fs::perms::others_read | fs::perms::others_write);
  const DriverRun run = runDriver(path, dir.prefix(), {"ORD_FAULT_FILES=" + tracePath});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  std::vector<std::pair<std::string, fs::path>> calls;
  std::ifstream trace(tracePath);
  for (std::string kind, file; trace >> kind && std::getline(trace >> std::ws, file);)
    calls.emplace_back(kind, fs::weakly_canonical(file));
  int writes = 0;
  int renames = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const auto& [kind, file] = calls[i];
    if (kind == "sync") continue;
    const fs::path synced = kind == "write" ? file : file.parent_path();
    const bool syncedLater = std::any_of(
        calls.begin() + static_cast<std::ptrdiff_t>(i) + 1, calls.end(),
        [&](const auto& call) { return call.first == "sync" && call.second == synced; });
    EXPECT_TRUE(syncedLater) << kind << " " << file << " is not followed by a sync of " << synced;
    ++(kind == "write" ? writes : renames);
  }
  EXPECT_GT(writes, 0) << "the trace saw no write";
  std::cout << "[ syncs    ] " << path.label << ": " << writes << " writes, " << renames
            << " renames, each synced\n";
}

struct InjectedErrno {
  const char* name;
  const char* message;
};

constexpr std::array<InjectedErrno, 4> injectedErrnos{{
    {"ENOSPC", "Disk full"},
    {"EIO", "Device I/O error"},
    {"EACCES", "Permission denied"},
    {"EFBIG", "Disk full"},
}};

constexpr std::array<const char*, 5> families{"open", "write", "pwrite", "fsync", "rename"};

struct FaultCase {
  std::string family;
  std::string error;  // the ORD_FAULT_ERRNO setting
  int nth = 1;
  bool permanent = false;
  std::string message;        // what the operator must see; empty when the write goes through
  bool mayGoThrough = false;  // a once-only fault after the new file is in place
};

std::string describe(const FaultCase& fault) {
  return fault.family + " " + fault.error + (fault.permanent ? " from call " : " at call ") +
         std::to_string(fault.nth);
}

std::vector<FaultCase> faultCasesFor(const Baseline& baseline) {
  std::vector<FaultCase> cases;
  for (const char* family : families) {
    const int calls =
        static_cast<int>(std::count(baseline.calls.begin(), baseline.calls.end(), family));
    if (calls == 0) continue;
    for (const auto& error : injectedErrnos) {
      for (int nth = 1; nth <= calls; ++nth)
        cases.push_back({family, error.name, nth, false, error.message, nth > 1});
      cases.push_back({family, error.name, 1, true, error.message, false});
    }
    if (std::string_view(family) == "write" || std::string_view(family) == "pwrite") {
      cases.push_back({family, "short", 1, false, "", false});
      cases.push_back({family, "short", 1, true, "", false});
      // The disk fills at the family's next call: with none, a write too short to cut goes
      // through.
      cases.push_back({family, "short+ENOSPC", 1, false, "Disk full", calls == 1});
    }
  }
  return cases;
}

TEST_P(WritePathTest, EveryInjectedFaultEndsInItsMessageWithTheFilesAsTheyWere) {
  const WritePath& path = GetParam();
  const Baseline baseline = baselineOf(path);
  int passed = 0;
  const auto cases = faultCasesFor(baseline);
  for (const FaultCase& fault : cases) {
    SCOPED_TRACE(describe(fault));
    test_support::GameDirectory dir;
    prepareGame(dir, path);
    std::vector<std::string> settings{"ORD_FAULT_CALL=" + fault.family,
                                      "ORD_FAULT_ERRNO=" + fault.error,
                                      "ORD_FAULT_NTH=" + std::to_string(fault.nth)};
    if (fault.permanent) settings.emplace_back("ORD_FAULT_PERMANENT=1");
    const DriverRun run = runDriver(path, dir.prefix(), settings);
    const Snapshot after = snapshot(dir);
    const bool reported =
        !fault.message.empty() && run.output.find(": " + fault.message) != std::string::npos;
    const bool keptOld = withoutStrays(after) == baseline.before;
    const bool wentThrough = run.exitStatus == 0 && run.output.empty() && after == baseline.after;
    bool good = false;
    if (fault.message.empty())
      good = wentThrough;
    else
      good = (reported && keptOld && strays(after).empty()) || (fault.mayGoThrough && wentThrough);
    EXPECT_TRUE(good) << "output: " << run.output << "exit " << run.exitStatus
                      << (keptOld ? ", files as before" : ", files changed")
                      << (strays(after).empty() ? "" : ", a temporary left")
                      << differing(after, baseline.after);
    if (good) ++passed;
  }
  std::cout << "[ faults   ] " << path.label << ": " << passed << " of " << cases.size()
            << " injected faults handled\n";
}

INSTANTIATE_TEST_SUITE_P(, WritePathTest, ::testing::ValuesIn(writePaths),
                         [](const auto& test) { return std::string(test.param.label); });

// The programs' own readers on what a kill left. Each save of the table below is killed at every
// counted call as above, and then, instead of a start, the programs' subcommands run on the
// state the kill left (their code in this process, which spares thousands of program starts):
// check, export and restore each first finish or undo the interrupted save under the lock, so that
// they read and replace whole files only. Each runs as the save's own user on a state of its own,
// killed at the same call (a copy would not do: a journal knows its files by their inodes). Both
// forms of game directory: "game/", and a file-name start ("game/ord" names "game/ordnamelist.dat",
// "game/ord.ordwick-journal.X" ...).

enum class Form { directory, fileStart };

struct KilledSave {
  WritePath path;
  Form form;
};

void PrintTo(const KilledSave& save, std::ostream* out) {
  *out << save.path.label << (save.form == Form::fileStart ? " in game/ord" : " in game/");
}

std::string fileStartOf(Form form) {
  return form == Form::fileStart ? "ord" : "";
}

// The saves, on a game that check finds clean before and after each of them.
constexpr std::array<WritePath, 7> killedSaves{{
    {"save-record", 2, Program::ordedit, "SaveRecord"},
    {"rename-player", 1, Program::ordedit, "RenamePlayer"},
    {"delete-player", 1, Program::ordedit, "DeletePlayer"},
    {"revive-player", 1, Program::ordedit, "RevivePlayer"},
    {"save-monsters", 1, Program::ordmon, "SaveMonsterLevel"},
    {.name = "save-monsters",
     .number = 1,
     .nextStart = Program::ordmon,
     .label = "SaveMonsterLevelInPlace",
     .sharedGroup = true},
    {.name = "rename-player",
     .number = 1,
     .nextStart = Program::ordedit,
     .label = "RenamePlayerInPlace",
     .sharedGroup = true},
}};

// An earlier start's generation in backups/, which restore puts back.
constexpr const char* keptGeneration = "2001-01-01T00-00-00";

std::vector<std::string> filesOf(Program program) {
  if (program == Program::ordedit) return {"namelist.dat", "players.dat"};
  std::vector<std::string> levels;
  for (int level = 1; level <= 12; ++level) levels.push_back("monsters." + std::to_string(level));
  return levels;
}

std::string cleanRecord(const std::string& alias, const std::string& kills) {
  test_support::PlayerFields fields;
  fields.alias = alias;
  fields.kills = kills;
  return test_support::playerRecordBytes(fields);
}

std::string levelFile(const std::vector<std::string>& names) {
  std::string text = " " + std::to_string(names.size()) + " \r\n";
  for (const std::string& name : names) text += name + "\r\n";
  return text;
}

// Both programs' files: three listed players and a deleted record to revive, and twelve levels.
Snapshot cleanGame() {
  Snapshot files{{"namelist.dat", "Alice Smith ~Alice\r\nBob Jones ~Bob\r\nCarol King ~Carol\r\n"},
                 {"players.dat", cleanRecord("Alice", "7") + cleanRecord("Bob", "8") +
                                     cleanRecord("Carol", "9") +
                                     cleanRecord(std::string(ordedit::deletedMarker), "3")},
                 {"monsters.1", levelFile({"Rat", "Bat", "Slime"})}};
  for (int level = 2; level <= 12; ++level)
    files["monsters." + std::to_string(level)] = levelFile({"Ghoul " + std::to_string(level)});
  return files;
}

// An older game, clean too and unlike the files both before and after the save.
Snapshot olderGame() {
  Snapshot files{{"namelist.dat", "Alice Smith ~Alice\r\nBob Jones ~Bob\r\n"},
                 {"players.dat", cleanRecord("Alice", "1") + cleanRecord("Bob", "2")}};
  for (int level = 1; level <= 12; ++level)
    files["monsters." + std::to_string(level)] = levelFile({"Old Beast", "Older Beast"});
  return files;
}

std::string generationPath(const std::string& generation) {
  return std::string(storage::generationsDirectory) + "/" + generation + "/";
}

void prepareCleanGame(const test_support::GameDirectory& dir, const WritePath& path) {
  for (const auto& [name, content] : cleanGame()) dir.write(name, content);
  fs::create_directories(dir.file(generationPath(keptGeneration)));
  for (const auto& [name, content] : olderGame())
    dir.write(generationPath(keptGeneration) + name, content);
  if (path.sharedGroup) shareThroughGroup(dir);
}

// The program's data files in the game directory, or in one of its generations.
Snapshot dataOf(const test_support::GameDirectory& dir, Program program,
                const std::string& generation = {}) {
  Snapshot files;
  for (const std::string& name : filesOf(program)) {
    const std::string file = generation.empty() ? name : generationPath(generation) + name;
    files[name] = dir.exists(file) ? dir.read(file) : "<missing>";
  }
  return files;
}

Snapshot dataOf(const Snapshot& game, Program program) {
  Snapshot files;
  for (const std::string& name : filesOf(program)) files[name] = game.at(name);
  return files;
}

// A save journal under its own name, whole: what the readers must take up.
bool holdsJournal(const test_support::GameDirectory& dir) {
  const std::string start = dir.file(".ordwick-journal.").filename().string();
  for (const auto& entry : fs::directory_iterator(dir.game())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(start) && name.size() == start.size() + 6 && entry.file_size() > 0)
      return true;
  }
  return false;
}

// Journals and journal drafts left, by any file-name start.
std::string journalsLeft(const test_support::GameDirectory& dir) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(dir.game()))
    if (entry.path().filename().string().find(".ordwick-journal") != std::string::npos)
      names += entry.path().filename().string() + " ";
  return names.empty() ? "" : "journals left: " + names + "; ";
}

struct ProgramRun {
  int status = -1;  // -1 when it did not exit
  std::string output;
  std::string errors;
};

// Runs the program with `arguments` in the game's directory, as the save's own user: the built
// program's code, without the cost of its start.
ProgramRun runProgram(const WritePath& path, const std::vector<std::string>& arguments) {
  const cli::ProgramCommandLine& commandLine =
      path.nextStart == Program::ordedit ? ordedit::commandLine : ordmon::commandLine;
  const auto outcome = path.sharedGroup ? test_support::runCommandLineAs(commandLine, arguments,
                                                                         otherOperator, operators)
                                        : test_support::runCommandLineOf(commandLine, arguments);
  return {outcome.status, outcome.out, outcome.err};
}

// What a clean run of the save does to the program's files, and how export prints them.
struct ReadersBaseline {
  int killPoints = 0;
  Snapshot before;
  Snapshot after;
  std::string exportBefore;
  std::string exportAfter;
};

ReadersBaseline readersBaselineOf(const KilledSave& save) {
  ReadersBaseline baseline;
  baseline.before = dataOf(cleanGame(), save.path.nextStart);
  {
    test_support::GameDirectory dir(fileStartOf(save.form));
    prepareCleanGame(dir, save.path);
    baseline.exportBefore = runProgram(save.path, {"export"}).output;
  }
  test_support::GameDirectory dir(fileStartOf(save.form));
  prepareCleanGame(dir, save.path);
  baseline.killPoints = static_cast<int>(tracedCalls(save.path, dir).size());
  baseline.after = dataOf(dir, save.path.nextStart);
  baseline.exportAfter = runProgram(save.path, {"export"}).output;
  EXPECT_NE(baseline.before, baseline.after) << save.path.name << " changed nothing";
  EXPECT_NE(baseline.exportBefore, baseline.exportAfter);
  return baseline;
}

// A reader's standard error: one line saying that the interrupted save was finished or undone
// when the kill left a journal, nothing otherwise.
std::string recoveryLineFaults(const ProgramRun& run, const WritePath& path, const char* reader,
                               bool journal) {
  if (!journal) return run.errors.empty() ? "" : "standard error: " + run.errors + "; ";
  const std::string start =
      std::string(path.nextStart == Program::ordedit ? "ordedit " : "ordmon ") + reader + ": ";
  const bool oneLine =
      std::count(run.errors.begin(), run.errors.end(), '\n') == 1 && run.errors.ends_with('\n');
  const bool says = run.errors.starts_with(start + "An interrupted save was finished") ||
                    run.errors.starts_with(start + "A failed save was undone");
  if (oneLine && says && run.errors.find("left as is") == std::string::npos) return "";
  return "no one line of a finished or undone save on standard error, but: \"" + run.errors +
         "\"; ";
}

std::string exitFaults(const ProgramRun& run) {
  if (run.status == 0) return "";
  return "exit " + std::to_string(run.status) + ": " + run.output + run.errors + "; ";
}

std::string oldOrNewFaults(const Snapshot& files, const ReadersBaseline& baseline,
                           const char* what) {
  if (files == baseline.before || files == baseline.after) return "";
  return std::string(what) + " are neither all old nor all new; ";
}

struct Reader {
  const char* name;
  // Runs the reader on the killed game and gives what it did wrong.
  std::string (*run)(const test_support::GameDirectory& dir, const KilledSave& save,
                     const ReadersBaseline& baseline, bool journal);
};

std::string checkFaults(const test_support::GameDirectory& dir, const KilledSave& save,
                        const ReadersBaseline& baseline, bool journal) {
  const ProgramRun run = runProgram(save.path, {"check"});
  std::string faults = exitFaults(run);
  faults += recoveryLineFaults(run, save.path, "check", journal) + journalsLeft(dir);
  return faults + oldOrNewFaults(dataOf(dir, save.path.nextStart), baseline, "the files");
}

std::string exportFaults(const test_support::GameDirectory& dir, const KilledSave& save,
                         const ReadersBaseline& baseline, bool journal) {
  const ProgramRun run = runProgram(save.path, {"export"});
  std::string faults = exitFaults(run);
  if (run.output != baseline.exportBefore && run.output != baseline.exportAfter)
    faults += "the export is neither the old nor the new game's: " + run.output + "; ";
  return faults + recoveryLineFaults(run, save.path, "export", journal) + journalsLeft(dir);
}

// The kept generation put back whole; the one restore keeps of the files first holds them
// all old or all new; a later check finds nothing to finish and nothing wrong.
std::string restoreFaults(const test_support::GameDirectory& dir, const KilledSave& save,
                          const ReadersBaseline& baseline, bool journal) {
  const Program program = save.path.nextStart;
  const ProgramRun run = runProgram(save.path, {"restore", keptGeneration});
  std::string faults = exitFaults(run);
  faults += recoveryLineFaults(run, save.path, "restore", journal) + journalsLeft(dir);
  if (dataOf(dir, program) != dataOf(olderGame(), program))
    faults += "the files are not as in the generation put back; ";
  int kept = 0;
  for (const auto& entry :
       fs::directory_iterator(dir.file(std::string(storage::generationsDirectory))))
    if (entry.path().filename() != keptGeneration) {
      ++kept;
      faults += oldOrNewFaults(dataOf(dir, program, entry.path().filename().string()), baseline,
                               "the files restore kept first");
    }
  if (kept != 1) faults += std::to_string(kept) + " generations kept by restore; ";
  const ProgramRun later = runProgram(save.path, {"check"});
  if (later.status != 0 || !later.errors.empty())
    faults += "a later check: exit " + std::to_string(later.status) + ", " + later.output +
              later.errors + "; ";
  return faults;
}

constexpr std::array<Reader, 3> readers{{
    {"check", checkFaults},
    {"export", exportFaults},
    {"restore", restoreFaults},
}};

class KilledSaveReadersTest : public ::testing::TestWithParam<KilledSave> {};

TEST_P(KilledSaveReadersTest, CheckExportAndRestoreTakeUpTheSaveKilledAtEveryCall) {
  const KilledSave& save = GetParam();
  const ReadersBaseline baseline = readersBaselineOf(save);
  ASSERT_GT(baseline.killPoints, 0);
  int survived = 0;
  int journals = 0;
  for (int point = 1; point <= baseline.killPoints; ++point) {
    SCOPED_TRACE("killed at call " + std::to_string(point));
    std::string faults;
    bool journal = false;
    for (const Reader& reader : readers) {
      test_support::GameDirectory dir(fileStartOf(save.form));
      prepareCleanGame(dir, save.path);
      const DriverRun killed =
          runDriver(save.path, dir.prefix(), {"ORD_FAULT_KILL_AT=" + std::to_string(point)});
      if (killed.signal != SIGKILL) faults += "the save was not killed: " + killed.output + "; ";
      journal = holdsJournal(dir);
      const std::string readerFaults = reader.run(dir, save, baseline, journal);
      if (!readerFaults.empty()) faults += std::string(reader.name) + ": " + readerFaults;
    }
    EXPECT_EQ(faults, "");
    if (faults.empty()) ++survived;
    if (journal) ++journals;
  }
  std::cout << "[ readers  ] " << ::testing::PrintToString(save) << ": " << survived << " of "
            << baseline.killPoints << " kill points read whole (" << journals
            << " left a journal)\n";
}

std::vector<KilledSave> killedSavesInBothForms() {
  std::vector<KilledSave> saves;
  for (const WritePath& path : killedSaves)
    for (const Form form : {Form::directory, Form::fileStart}) saves.push_back({path, form});
  return saves;
}

INSTANTIATE_TEST_SUITE_P(, KilledSaveReadersTest, ::testing::ValuesIn(killedSavesInBothForms()),
                         [](const auto& test) {
                           return std::string(test.param.path.label) +
                                  (test.param.form == Form::fileStart ? "_FileStart" : "");
                         });

}  // namespace
