/*
 * Builds a small game directory in a scratch place, runs one save on it in a child process, and
 * turns the file calls recorded there into a trace for the crash tests. The table of sequences
 * says how each save is run; record() prepares the game, runs the row with the recording on, and
 * replays the trace over the tree as it stood before the run. If the replay does not end in the
 * files really on disk, the recording is reported as a problem. The order matters: the game, its
 * sharing and any set-up come before the starting tree is read, so that their calls stay out of
 * the trace.
 */
#include "save_sequences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "backup_generations.h"
#include "crash_check.h"
#include "crash_states.h"
#include "history.h"
#include "level_file.h"
#include "ordedit_cli.h"
#include "ordmon_cli.h"
#include "player_file.h"
#include "player_records.h"
#include "session.h"
#include "subcommand_run.h"

extern char** environ;

namespace crash {

namespace fs = std::filesystem;

namespace {

// The operators of a shared game directory: the files belong to one member of the group, the
// sequence runs as another.
constexpr uid_t fileOwner = 4001;
// A member of the group but not the owner: mode 0664 lets this user write the files, while
// changing their mode or owner stays refused to it.
constexpr uid_t otherOperator = 4002;
constexpr gid_t operators = 4000;

// The saves take the record of the third entry (Carol, record 3 at byte 480) and the deleted
// record 5 (byte 960): each spans a 512-byte boundary, so that a power cut can tear it. The
// name list and level 1 are longer than 512 bytes for the same reason.
constexpr std::array<std::string_view, 26> firstNames{
    "Alice", "Bob",  "Carol", "Dave", "Erin", "Frank", "Grace", "Heidi", "Ivan",
    "Judy",  "Karl", "Liam",  "Mona", "Nils", "Olga",  "Pete",  "Quin",  "Rosa",
    "Sam",   "Tina", "Uma",   "Vic",  "Walt", "Xena",  "Yuri",  "Zoe"};
// Counts from 1, like the record numbers, not from 0 like the indexes into firstNames.
constexpr std::size_t deletedRecord = 5;

// The generations an earlier start kept: of the player files, then of the levels.
constexpr std::array<std::string_view, 2> playerGenerations{"2001-01-01T00-00-00",
                                                            "2002-02-02T00-00-00"};
constexpr std::array<std::string_view, 2> levelGenerations{"2001-01-01T00-00-01",
                                                           "2002-02-02T00-00-01"};

std::string recordOf(std::string_view alias, int kills) {
  test_support::PlayerFields fields;
  fields.alias = alias;
  fields.kills = std::to_string(kills);
  return test_support::playerRecordBytes(fields);
}

// The first line holds the count of names, taken from the list itself so that the two agree, and
// each name follows on a line ending in CRLF.
std::string levelFile(const std::vector<std::string>& names) {
  std::string text = " " + std::to_string(names.size()) + " \r\n";
  for (const std::string& name : names) text += name + "\r\n";
  return text;
}

// The player files of a game of `players` players, and of the same game in an older
// generation, where Carol (record 3) had another surname and `carolsKills`: a restore of it
// changes one line and one record, and logs one change.
constexpr std::size_t carol = 2;

std::string nameList(std::size_t players, std::string_view carolsSurname = "Ashcombe-Whitby") {
  std::string text;
  for (std::size_t i = 0; i < players; ++i)
    text += std::string(firstNames[i]) + " " +
            std::string(i == carol ? carolsSurname : "Ashcombe-Whitby") + " ~" +
            std::string(firstNames[i]) + "\r\n";
  return text;
}

// Each player's kills are `kills` plus the index modulo 9, so neighbouring records differ. With
// kills = 7, Carol (index 2) holds 9, unless `carolsKills` replaces her number alone.
std::string playerFile(std::size_t players, int kills, std::optional<int> carolsKills = {}) {
  std::string bytes;
  for (std::size_t i = 0; i < players; ++i) {
    // The bytes so far, in records of 240, give the number of the next record. Before Erin (index
    // 4) that is 960 / 240 + 1 = 5, so the deleted record goes in and Erin becomes record 6. A
    // game of three players ends before that point and has no deleted record.
    if (bytes.size() / 240 + 1 == deletedRecord) bytes += recordOf(ordedit::deletedMarker, 3);
    const int held = i == carol && carolsKills ? *carolsKills : kills + static_cast<int>(i % 9);
    bytes += recordOf(firstNames[i], held);
  }
  return bytes;
}

// With 40 names of the kind "Cave beast", level 1 comes to 1197 bytes and so crosses two 512-byte
// boundaries; a level of two names stays far below the first.
std::string level(int number, std::size_t names, std::string_view kind) {
  std::vector<std::string> list;
  for (std::size_t i = 1; i <= names; ++i)
    list.push_back(std::string(kind) + " of level " + std::to_string(number) + " no. " +
                   std::to_string(i));
  return levelFile(list);
}

// Makes the missing parent directories too, which lets writeGame name files in generations that do
// not exist yet. An existing file is replaced.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The player files of the game now, or in its older generation `older` (from 1).
void writePlayerFiles(const fs::path& directory, int older = 0) {
  constexpr int kills = 7;
  if (older == 0) {
    put(directory / "namelist.dat", nameList(firstNames.size()));
    put(directory / "players.dat", playerFile(firstNames.size(), kills));
    return;
  }
  // Generation 1 gives Carol the surname "Ashcombe-1" and 41 kills, generation 2 "Ashcombe-2" and
  // 42, so the two can be told apart from each other and from the current game, where she has 9.
  put(directory / "namelist.dat", nameList(firstNames.size(), "Ashcombe-" + std::to_string(older)));
  put(directory / "players.dat", playerFile(firstNames.size(), kills, 40 + older));
}

// Only the length of level 1 varies, since it is the level meant to span sectors; the other eleven
// hold two names each.
void writeLevels(const fs::path& directory, std::size_t firstLevelNames, std::string_view kind) {
  for (int number = 1; number <= 12; ++number)
    put(directory / ("monsters." + std::to_string(number)),
        level(number, number == 1 ? firstLevelNames : 2, kind));
}

// The cells of a CSV line, split at the commas outside quotes (the quotes kept).
std::vector<std::string> cellsOf(const std::string& line) {
  // Starts with one cell, so an empty line gives one empty cell and "a,,b" gives three.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (const char c : line) {
    // A doubled quote inside a quoted cell flips the flag twice and leaves it as it was, so a
    // comma after it is still taken as part of the cell.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted)
      cells.emplace_back();
    else
      cells.back() += c;
  }
  return cells;
}

// Each line of the CSV text given to `edit` as its cells, and joined again.
std::string editedRows(const std::string& csv,
                       const std::function<void(std::vector<std::string>&)>& edit) {
  std::string edited;
  std::size_t start = 0;
  while (start < csv.size()) {
    // Without a further newline find() gives npos, which min() cuts to the end of the text; a last
    // line without a newline is thus still edited, and gains one.
    const std::size_t end = std::min(csv.find('\n', start), csv.size());
    std::string line = csv.substr(start, end - start);
    // The carriage return is taken off before the split, as it would otherwise cling to the last
    // cell and spoil comparisons there; the line gets it back when joined.
    const bool carriageReturn = line.ends_with('\r');
    if (carriageReturn) line.pop_back();
    std::vector<std::string> cells = cellsOf(line);
    edit(cells);
    std::string joined;
    for (const std::string& cell : cells) joined += (joined.empty() ? "" : ",") + cell;
    edited += joined + (carriageReturn ? "\r\n" : "\n");
    start = end + 1;
  }
  return edited;
}

// The money of Carol (record 3, across the first 512-byte boundary) and of Grace (record 7,
// across the third): two records, one save.
std::string editedPlayers(const std::string& exported) {
  return editedRows(exported, [](std::vector<std::string>& cells) {
    // The number of cells is checked first, so a shorter line passes through unchanged instead of
    // being read past its end.
    if (cells.size() > 4 && (cells[0] == "3" || cells[0] == "7")) cells[4] = "300";
  });
}

// A monster added to level 1 and one of level 2 renamed: two levels, one save.
std::string editedLevels(const std::string& exported) {
  std::string edited = editedRows(exported, [](std::vector<std::string>& cells) {
    if (cells.size() == 3 && cells[0] == "2" && cells[1] == "1") cells[2] = "Renamed Beast";
  });
  // The new row goes directly before the first row of level 2, which makes it the last of level 1:
  // writeGame gives that level 40 names, hence number 41. A change to that count must be followed
  // here. The + 1 steps over the newline that ends the row before.
  const std::size_t levelTwo = edited.find("\n2,1,");
  if (levelTwo != std::string::npos) edited.insert(levelTwo + 1, "1,41,Sea Serpent\n");
  return edited;
}

}  // namespace

void writeGame(const fs::path& game) {
  writePlayerFiles(game);
  writeLevels(game, 40, "Cave beast");
  put(game / "namelist.fbl", nameList(3));
  put(game / "players.fbl", playerFile(3, 1));
  for (int number = 1; number <= 12; ++number)
    put(game / ("monsters." + std::to_string(number) + "a"), level(number, 1, "Old beast"));
  // The generation number is the index plus 1, because 0 means the current game to
  // writePlayerFiles.
  for (std::size_t i = 0; i < playerGenerations.size(); ++i)
    writePlayerFiles(game / "backups" / playerGenerations[i], static_cast<int>(i) + 1);
  // Level 1 has 3 names in the first generation and 4 in the second, against 40 in the current
  // game, so each generation differs from the others in length as well as in content.
  for (std::size_t i = 0; i < levelGenerations.size(); ++i)
    writeLevels(game / "backups" / levelGenerations[i], 3 + i, i == 0 ? "Elder beast" : "Beast");
  put(game / ".ordwick-lock", "");
}

// Covers only what exists when it is called, so it has to follow writeGame. Giving files to
// another user needs root; a refusal throws.
void shareThroughGroup(const fs::path& game) {
  const auto share = [](const fs::path& path, bool directory) {
    // The set-group-ID bit on directories makes files created there later take the operators'
    // group, whichever member creates them.
    if (chown(path.c_str(), fileOwner, operators) != 0 ||
        chmod(path.c_str(), directory ? 02775 : 0664) != 0)
      throw std::runtime_error("cannot share " + path.string());
  };
  share(game, true);
  for (const auto& entry : fs::recursive_directory_iterator(game))
    share(entry.path(), entry.is_directory());
}

// The persistence model, not the disk, says what a cut keeps: the states are laid out, and the
// sequences run, in memory where the system has a file system there, which spares the disk
// the next runs' real syncs.
fs::path scratchRoot() {
  const fs::path memory = "/dev/shm";
  std::error_code ignored;
  // The check with an error code makes a missing /dev/shm a plain false instead of an exception,
  // and the ordinary temporary directory is used.
  if (fs::is_directory(memory, ignored) && access(memory.c_str(), W_OK | X_OK) == 0) return memory;
  return fs::temp_directory_path();
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (scratchRoot() / "ordcrash-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the string holds the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // mkdtemp makes the directory with mode 0700. Opening it to 0755 lets the other operator pass
  // through to the game, but not create files at this level.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  put(path_ / "info.dat", prefix() + "\r\n");
}

ScratchDirectory::~ScratchDirectory() {
  // A destructor must not throw, so a failed removal is dropped and leaves the directory behind.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// Changes the user of the calling process; runChild therefore calls it after the fork, in the
// child, and the tests keep their own user.
bool becomeOtherOperator() {
  return test_support::becomeUser(otherOperator, operators);
}

// Runs words[0] as a program with `directory` as its working directory and gives back its exit
// status and both output streams. The streams go through files, not pipes, so a child with much to
// say cannot block while the parent waits for its end.
ChildRun runChild(const std::vector<std::string>& words, const std::vector<std::string>& settings,
                  const fs::path& directory, bool asOtherOperator) {
  // A setting takes the place of the variable of its name.
  const auto setHere = [&settings](std::string_view variable) {
    // The name keeps its "=", so a setting "AB=1" replaces the variable "AB" but leaves "ABC"
    // alone.
    const std::string_view name = variable.substr(0, variable.find('=') + 1);
    return std::ranges::any_of(settings,
                               [name](const std::string& s) { return s.starts_with(name); });
  };
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view text = *variable;
    // Fault settings and preloads of the test process itself are left out, so a child sees only
    // those its caller passes in `settings`.
    if (!text.starts_with("ORD_FAULT_") && !text.starts_with("LD_PRELOAD=") && !setHere(text))
      environment.emplace_back(text);
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  std::vector<char*> environmentPointers;
  // The pointers lead into the strings of `environment`, which must not grow or change from here
  // until execve. The same holds for `argumentWords` and `argv`.
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);
  std::vector<std::string> argumentWords = words;
  std::vector<char*> argv;
  for (std::string& word : argumentWords) argv.push_back(word.data());
  argv.push_back(nullptr);
  const fs::path outputPath = directory / "child-output";
  const fs::path errorsPath = directory / "child-errors";
  const pid_t child = fork();
  if (child == 0) {
    // Opened before the change of user, as the other operator may not create files in the scratch
    // directory. The descriptors close on exec, while the copies dup2 makes on the standard
    // streams stay open.
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0 || errors < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(errors, STDERR_FILENO) < 0 || chdir(directory.c_str()) != 0)
      _exit(126);
    // Failures before the program starts end with 126, and a failed execve with 127. _exit leaves
    // out the exit handlers and stream buffers inherited from the test process, which would
    // otherwise run or be written twice.
    if (asOtherOperator && !becomeOtherOperator()) _exit(126);
    execve(argv[0], argv.data(), environmentPointers.data());
    _exit(127);
  }
  ChildRun run;
  int status = 0;
  // A failed fork or wait returns the result as it was initialised. A child ended by a signal
  // keeps that initial status too, though its output is still read.
  if (child < 0 || waitpid(child, &status, 0) != child) return run;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.output = contentOf(outputPath);
  run.errors = contentOf(errorsPath);
  fs::remove(outputPath);
  fs::remove(errorsPath);
  return run;
}

ChildRun runSubcommandIn(Program program, const std::vector<std::string>& words,
                         const fs::path& directory, bool asOtherOperator) {
  const cli::ProgramCommandLine& commandLine =
      program == Program::ordedit ? ordedit::commandLine : ordmon::commandLine;
  // The working directory belongs to the whole test process, so it is held as a descriptor and
  // restored after the subcommand; otherwise relative paths in later tests would resolve inside
  // the scratch directory.
  const int before = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (before < 0) throw std::runtime_error("the working directory cannot be opened");
  if (chdir(directory.c_str()) != 0) {
    close(before);
    throw std::runtime_error("no way into " + directory.string());
  }
  const auto outcome =
      asOtherOperator ? test_support::runCommandLineAs(commandLine, words, otherOperator, operators)
                      : test_support::runCommandLineOf(commandLine, words);
  const bool back = fchdir(before) == 0;
  close(before);
  if (!back) throw std::runtime_error("no way back from " + directory.string());
  return {outcome.status, outcome.out, outcome.err};
}

std::string programPath(Program program) {
  return test_support::runnableCopy(program == Program::ordedit ? ORDEDIT_PATH : ORDMON_PATH);
}

const storage::ProgramFiles& filesOf(Program program) {
  return program == Program::ordedit ? ordedit::playerFiles : ordmon::monsterFiles;
}

std::size_t generationsListed(const std::string& prefix, Program program) {
  return storage::listGenerations(storage::GameDirectory(prefix), filesOf(program)).size();
}

// Rows with a `driver` run the write-paths binary, the others a subcommand of the program itself.
// `recovers` refers to another row by its label, so renaming a label means changing both. The list
// is built once, and references into it stay valid until the program ends.
const std::vector<SaveSequence>& saveSequences() {
  static const std::vector<SaveSequence> sequences{
      {.label = "SaveRecord", .table = "the edit screen's save", .driver = {"save-record", "3"}},
      {.label = "RenamePlayer", .table = "a rename", .driver = {"rename-player", "3"}},
      {.label = "DeletePlayer", .table = "a delete", .driver = {"delete-player", "3"}},
      {.label = "RevivePlayer", .table = "a reactivation", .driver = {"revive-player", "1"}},
      {.label = "RenamePlayerInPlace",
       .table = "a rename in place",
       .driver = {"rename-player", "3"},
       .sharedGroup = true},
      {.label = "SaveMonsterLevel",
       .table = "ORDMON's save of a level",
       .program = Program::ordmon,
       .driver = {"save-monsters", "1"}},
      {.label = "SaveMonsterLevelInPlace",
       .table = "ORDMON's save of a level in place",
       .program = Program::ordmon,
       .driver = {"save-monsters", "1"},
       .sharedGroup = true},
      {.label = "SetPlayer",
       .table = "ordedit set",
       .next = NextRun::subcommand,
       .subcommand = {"set", "Carol", "kills=12", "moneyOnHand=345", "--keep", "2"}},
      {.label = "SetMonsters",
       .table = "ordmon set",
       .program = Program::ordmon,
       .next = NextRun::subcommand,
       .subcommand = {"set", "1", "add", "Sea Serpent", "--keep", "2"}},
      {.label = "RestorePlayers",
       .table = "ordedit restore",
       .next = NextRun::subcommand,
       .subcommand = {"restore", std::string(playerGenerations[0]), "--keep", "2"}},
      {.label = "StartBackups", .table = "ORDEDIT's start", .driver = {"start-backups", "2"}},
      {.label = "StartBackupsKeepingAll",
       .table = "ORDEDIT's start, keeping every generation",
       .driver = {"start-backups", "10"}},
      {.label = "StartBackupsMonsters",
       .table = "ORDMON's start",
       .program = Program::ordmon,
       .driver = {"start-backups-monsters", "2"}},
      {.label = "RecoverRename",
       .table = "a recovery of a rename",
       .driver = {"recover", "1"},
       .recovers = "RenamePlayer",
       .cutCall = "renameat",
       .cutPath = "namelist.dat"},
      {.label = "RecoverRenameInPlace",
       .table = "a recovery of a rename in place",
       .driver = {"recover", "1"},
       .sharedGroup = true,
       .recovers = "RenamePlayerInPlace",
       .cutCall = "pwrite",
       .cutPath = ".ordwick-journal.*"},
      {.label = "ImportPlayers",
       .table = "ordedit import",
       .next = NextRun::subcommand,
       .subcommand = {"import", "import.csv", "--keep", "2"},
       .editExport = editedPlayers},
      {.label = "ImportMonsters",
       .table = "ordmon import",
       .program = Program::ordmon,
       .next = NextRun::subcommand,
       .subcommand = {"import", "import.csv", "--keep", "2"},
       .editExport = editedLevels},
      {.label = "UndoPlayer",
       .table = "ordedit undo",
       .next = NextRun::subcommand,
       .subcommand = {"undo", "ID", "--keep", "2"},
       .setUp = {"set", "Carol", "kills=12", "--keep", "2"}},
  };
  return sequences;
}

const SaveSequence& sequenceNamed(const std::string& label) {
  for (const SaveSequence& sequence : saveSequences())
    if (sequence.label == label) return sequence;
  throw std::invalid_argument("no save sequence " + label);
}

// Gives positions in trace.ops, in call order, with full and data-only syncs counted alike.
std::vector<std::size_t> syncsOf(const Trace& trace) {
  std::vector<std::size_t> syncs;
  for (std::size_t i = 0; i < trace.ops.size(); ++i)
    if (trace.ops[i].kind == OpKind::sync || trace.ops[i].kind == OpKind::datasync)
      syncs.push_back(i);
  return syncs;
}

namespace {

// The words and settings that run the sequence with the shim recording into `record`.
ChildRun runRecorded(const SaveSequence& sequence, const ScratchDirectory& scratch,
                     const fs::path& record, int skipSync) {
  std::vector<std::string> settings{"ORD_FAULT_RECORD=" + record.string()};
  // Zero means that no sync is skipped, and the setting is then left out altogether.
  if (skipSync > 0) settings.push_back("ORD_FAULT_SKIP_SYNC=" + std::to_string(skipSync));
  std::vector<std::string> words;
  if (!sequence.driver.empty()) {
    words = {WRITE_PATHS_BINARY, sequence.driver[0], scratch.prefix(),
             sequence.driver.size() > 1 ? sequence.driver[1] : "1"};
    // The driver is started as the present user and told in a setting whom to run as, here
    // "4002:4000". Subcommands have no such setting, so for them runChild changes the user before
    // the exec.
    if (sequence.sharedGroup)
      settings.push_back("ORD_RUN_AS=" + std::to_string(otherOperator) + ":" +
                         std::to_string(operators));
    return runChild(words, settings, scratch.path(), false);
  }
  words.push_back(programPath(sequence.program));
  if (sequence.editExport) {
    // The export runs without the recording settings, so its calls do not enter the trace. If it
    // fails, its result stands in for that of the run, and record() reports the status.
    const ChildRun exported = runChild({words[0], "export"}, {}, scratch.path(), false);
    if (exported.status != 0) return exported;
    put(scratch.path() / "import.csv", sequence.editExport(exported.output));
  }
  words.insert(words.end(), sequence.subcommand.begin(), sequence.subcommand.end());
  settings.push_back("LD_PRELOAD=" + std::string(FAULT_SHIM_PATH));
  settings.push_back("ORD_FAULT_ARMED=1");
  // The preloaded shim comes before the sanitizer runtime in a sanitizer build.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // runChild drops an inherited variable once a setting has its name, so the present options are
  // carried over by hand, with the added one behind them.
  settings.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                     ":verify_asan_link_order=0");
  return runChild(words, settings, scratch.path(), sequence.sharedGroup);
}

// The game a recovery starts from: its save, cut where the row says, every call before kept.
std::string writeInterruptedGame(const SaveSequence& sequence, const ScratchDirectory& scratch,
                                 std::vector<Listing>& outcomes) {
  // Records the interrupted save in a scratch directory of its own, by calling record() again. A
  // row must therefore not recover itself, directly or through other rows, or this would not end.
  const Recorded save = record(sequenceNamed(sequence.recovers));
  if (!save.problem.empty()) return "the save it recovers: " + save.problem;
  // A recovery is measured against the two ends of the save it recovers, not against its own start
  // and finish.
  outcomes = {save.before, save.after};
  CrashState cut;
  cut.point = findCall(save.trace, sequence.cutCall, sequence.cutPath);
  // findCall gives the number of calls when nothing matches, so that value means a row whose cut
  // names a call its save does not make.
  if (cut.point == save.trace.ops.size())
    return "no call " + sequence.cutCall + " " + sequence.cutPath + " in " + sequence.recovers;
  const Persistence persistence(save.trace);
  cut.pending = persistence.pendingAt(cut.point);
  // One default fate for each call still pending at the cut; the two lists must have the same
  // length, matched by position.
  cut.fates.assign(cut.pending.size(), Fate{});
  layOutState(persistence.stateOf(cut), scratch.game());
  return {};
}

// The sequence's set-up run on the game, and "ID" in its words made the newest history entry's
// id; gives what went wrong.
std::string setUp(SaveSequence& sequence, const ScratchDirectory& scratch) {
  // An empty string means success here, as in writeInterruptedGame, and that includes a row
  // without a set-up.
  if (sequence.setUp.empty()) return {};
  std::vector<std::string> words{programPath(sequence.program)};
  words.insert(words.end(), sequence.setUp.begin(), sequence.setUp.end());
  const ChildRun ran = runChild(words, {}, scratch.path(), sequence.sharedGroup);
  if (ran.status != 0) return "the set-up ended with status " + std::to_string(ran.status);
  const storage::HistoryRead history =
      storage::readHistory(storage::GameDirectory(scratch.prefix()));
  if (history.entries.empty()) return "the set-up logged no change";
  // Changes the caller's copy of the row, as the id is known only once the set-up has run. Only a
  // word that is exactly "ID" is replaced.
  std::replace(sequence.subcommand.begin(), sequence.subcommand.end(), std::string("ID"),
               history.entries.back().id);
  return {};
}

// Compares in both directions, so a file present on one side alone is named as well as one whose
// listing differs. An empty text means that the two agree.
std::string differences(const Listing& model, const Listing& real) {
  std::string text;
  for (const auto& [path, listed] : model) {
    const auto found = real.find(path);
    if (found == real.end())
      text += path + " is in the replay only; ";
    else if (!(found->second == listed))
      text += path + " differs from the replay; ";
  }
  for (const auto& [path, listed] : real)
    if (!model.contains(path)) text += path + " is missing from the replay; ";
  return text;
}

}  // namespace

Recorded record(const SaveSequence& sequence, int skipSync) {
  Recorded recorded;
  const ScratchDirectory scratch;
  // A copy, because setUp writes the history id into the words while the table's rows are const
  // and shared by all tests.
  SaveSequence run = sequence;
  if (sequence.recovers.empty()) {
    writeGame(scratch.game());
    if (sequence.sharedGroup) shareThroughGroup(scratch.game());
    if (std::string problem = setUp(run, scratch); !problem.empty()) {
      recorded.problem = problem;
      return recorded;
    }
  } else if (std::string problem = writeInterruptedGame(sequence, scratch, recorded.outcomes);
             !problem.empty()) {
    recorded.problem = problem;
    return recorded;
  }
  const fs::path recordFile = scratch.path() / "record";
  put(recordFile, "");
  // The scratch directory lets only its owner create files, so the record file is made beforehand
  // and opened to everyone; a run as the other operator can then write to it.
  fs::permissions(recordFile, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::group_write |
                                  fs::perms::others_read | fs::perms::others_write);
  // Taken after the set-up and directly before the run, since the trace is replayed from this
  // tree. It is moved into the trace below and must not be read after that.
  FileTree start = FileTree::read(scratch.game());
  recorded.generationsBefore = generationsListed(scratch.prefix(), sequence.program);
  const ChildRun ran = runRecorded(run, scratch, recordFile, skipSync);
  if (ran.status != 0) {
    recorded.problem =
        "the run ended with status " + std::to_string(ran.status) + ": " + ran.output + ran.errors;
    return recorded;
  }
  recorded.generationsAfter = generationsListed(scratch.prefix(), sequence.program);
  recorded.trace = traceOf(std::move(start), recordFile);
  recorded.before = recorded.trace.start.listing();
  // The replay works on a copy, so that trace.start still shows the game before the first call.
  FileTree replayed = recorded.trace.start;
  for (const Op& op : recorded.trace.ops) apply(replayed, op);
  recorded.after = replayed.listing();
  // For a recovery the outcomes are already filled from the interrupted save and are kept; any
  // other row is measured by its own start and end.
  if (recorded.outcomes.empty()) recorded.outcomes = {recorded.before, recorded.after};
  // A change made through a call that was not recorded shows up here as a difference. The trace
  // and listings stay in the result beside the problem, so a caller has to look at `problem`
  // first.
  if (const std::string wrong =
          differences(recorded.after, FileTree::read(scratch.game()).listing());
      !wrong.empty())
    recorded.problem = "the recorded calls do not replay the run: " + wrong;
  return recorded;
}

}  // namespace crash
