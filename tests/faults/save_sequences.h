// Every save sequence of the tools, as the power-loss proofs run it: on one game of both
// programs' files, through the write-path driver (the screens' saves, a start's backups, a
// recovery) or the built programs (the subcommands), with the fault shim recording each call.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "file_tree.h"
#include "game_directory.h"
#include "trace_model.h"

namespace crash {

enum class Program { ordedit, ordmon };

// What runs next on the files a power cut left: a start's recovery (in-process, then the
// program's check on what it left), or a subcommand of the program (its check, which recovers
// first).
enum class NextRun { start, subcommand };

struct SaveSequence {
  std::string label = {};  // the test's name
  std::string table = {};  // its row in the sequences table of docs/save-sequences.md
  Program program = Program::ordedit;
  NextRun next = NextRun::start;
  std::vector<std::string> driver = {};      // the driver's path and its number, or
  std::vector<std::string> subcommand = {};  // the words after the program's name
  bool sharedGroup = false;  // as another operator of a directory shared through a group
  // A recovery: the sequence whose interrupted state it takes up, cut before the first call
  // named `cutCall` on `cutPath` (as findCall names it).
  std::string recovers = {};
  std::string cutCall = {};
  std::string cutPath = {};
  // An import: the program's export of the game, edited by this, is the file "import.csv" that
  // the subcommand's words name.
  std::string (*editExport)(const std::string& exported) = nullptr;
  // A subcommand of the program run on the game first, unrecorded (a set whose history entry an
  // undo takes back); the word "ID" of `subcommand` stands for the newest entry's id then.
  std::vector<std::string> setUp = {};
};

const std::vector<SaveSequence>& saveSequences();
const SaveSequence& sequenceNamed(const std::string& label);
const storage::ProgramFiles& filesOf(Program program);

// A sequence run once with every call recorded.
struct Recorded {
  Trace trace;
  Listing before;  // the game directory before the first call
  Listing after;   // and after the last, as the model replays them
  // The states of the program's files that a cut may end in once the next run has taken it
  // up: as before the sequence or as after it (for a recovery, those of the save it finishes).
  std::vector<Listing> outcomes;
  // The program's backup generations listed before the first call and after the last.
  std::size_t generationsBefore = 0;
  std::size_t generationsAfter = 0;
  std::string problem;  // the run failed, or the model does not replay it as it went
};

// How many backup generations of the program the game directory lists.
std::size_t generationsListed(const std::string& prefix, Program program);

// Runs the sequence in a fresh game directory; with `skipSync`, its Nth sync left out.
Recorded record(const SaveSequence& sequence, int skipSync = 0);

// The sync calls of a recorded run, in order.
std::vector<std::size_t> syncsOf(const Trace& trace);

// The game of every sequence, written into the directory `game`: both programs' files, their
// backups beside them and generations of an older game; check finds it clean.
void writeGame(const std::filesystem::path& game);
// The game directory handed to another operator of the group: owner 4001, group 4000.
void shareThroughGroup(const std::filesystem::path& game);

// A directory of its own (in memory where the system has a file system there, else under the
// temporary directory), removed with the object.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // A game directory in it: `game/`, and info.dat naming it.
  std::filesystem::path game() const { return path_ / "game"; }
  std::string prefix() const { return game().string() + "/"; }

 private:
  std::filesystem::path path_;
};

// A child process's end: its exit status (-1 when killed) and what it wrote.
struct ChildRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// Makes this process another operator of the shared game's group (uid 4002, group 4000, its
// only group); false when it cannot.
bool becomeOtherOperator();

// Runs `words` in `directory` with the settings added to the environment, as the sequence's
// user (another operator for a shared game). The shim's settings of the test's own
// environment are not passed on.
ChildRun runChild(const std::vector<std::string>& words, const std::vector<std::string>& settings,
                  const std::filesystem::path& directory, bool asOtherOperator);

// Runs the program's subcommand `words` (the program's name left out) in `directory` as
// runChild does, with the built program's code but without its start-up: in this process, or
// for another operator in a child process.
ChildRun runSubcommandIn(Program program, const std::vector<std::string>& words,
                         const std::filesystem::path& directory, bool asOtherOperator);

// The built program, as every user may run it.
std::string programPath(Program program);

}  // namespace crash
