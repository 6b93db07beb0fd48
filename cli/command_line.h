// The programs' command line: the interactive start and the operator's subcommands, their
// options and generated help (CLI11), the game directory they work on, and their errors. Each
// program lists its subcommands in one table; every subcommand gets --game and --help, and
// names the other shared options it takes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "findings.h"
#include "game_directory.h"
#include "generation_names.h"
#include "history.h"
#include "program.h"
#include "save_changes.h"
#include "start_backups.h"

namespace cli {

// The options a subcommand may take, beyond --game and --help.
enum class SubcommandOption {
  json,         // --json: JSON lines instead of the text or CSV form
  output,       // --output FILE: written whole, or not at all
  dryRun,       // --dry-run: say what would change, change nothing
  keep,         // --keep N: how many backup generations to keep
  keepDays,     // --keep-days D: and the newest of each of how many days
  when,         // WHEN: which backup generation (optional)
  whenPair,     // WHEN [WHEN2]: a backup generation, and a second one to compare it with
  arguments,    // further arguments, handed on as they are
  force,        // --force: restore even under an open screen
  discard,      // --discard: move refused save journals aside
  file,         // FILE: the file to read, "-" for standard input (required)
  spreadsheet,  // --spreadsheet: CSV cells kept from spreadsheets' formulas
  since,        // --since WHEN: the history's entries from a time on
  wholeRun,     // --run: an ID names every entry of the run that made it
  overrule,     // --force: an undo puts values back over the changes made since
};

// What the command line chose. The game directory ends with a separator when it was given.
struct CommandLineChoice {
  std::optional<std::string> gameDirectory;
  int keep = storage::defaultKeptGenerations;  // backup generations
  int keepDays = storage::defaultKeptDays;
  bool json = false;
  bool dryRun = false;
  bool force = false;
  bool discard = false;
  bool spreadsheet = false;
  std::string output;
  std::string when;
  std::string secondWhen;  // WHEN2
  std::string file;
  std::string since;
  bool wholeRun = false;
  std::vector<std::string> arguments;
  storage::KeptGenerations kept() const { return {keep, keepDays}; }
};

// A subcommand's run: what was chosen, the game directory to work on (a save a kill
// interrupted there already finished or undone) and the program's files in it. Output goes to
// standard output (or the --output file); a problem is reported by throwing base::FatalError.
struct SubcommandRun {
  const CommandLineChoice& choice;
  const storage::GameDirectory& game;
  const storage::ProgramFiles& files;
  std::string_view subcommand = "";                    // its name, for the lines on standard error
  ShapeCheck checkShape = nullptr;                     // the program's, for restore
  storage::EntriesOfChanges restoreHistory = nullptr;  // the program's, for restore
  // Says one line on standard error, after the program's and the subcommand's names: what a
  // run did beside its report (a save it finished first, a backup that failed).
  void note(std::string_view line) const;
  // The run's part of the change history: a fresh run of this program, how it is the
  // subcommand's name.
  storage::HistoryRun history() const;
  // The lock for a save of the program's files, each save that an interrupted run left and the
  // lock's recovery took up said in a line.
  storage::LockedGame lockForSave() const;
  // The backups of the program's files before a save of `kind` (by the program's `backUp`),
  // each line of it said.
  storage::SaveBackups backUpBeforeSave(const storage::GameLock& lock,
                                        storage::SaveBackups (*backUp)(const storage::GameLock&,
                                                                       storage::GenerationKind),
                                        storage::GenerationKind kind) const;
};

struct Subcommand {
  std::string_view name;
  std::string_view summary;  // one line, for the program's --help
  std::span<const SubcommandOption> options;
  int (*run)(const SubcommandRun& run);  // gives the exit status
  std::string_view argumentsHelp = {};   // for SubcommandOption::arguments
  bool takesUpJournals = false;  // true: handles interrupted saves itself, not before it runs
};

struct ProgramCommandLine {
  console::ProgramInfo
      info;  // its usage is the paragraph under the options and subcommands of --help
  std::span<const Subcommand> subcommands;
  storage::ProgramFiles files;
  // Its check of a file's shape, which restore asks of each file of a generation before it
  // puts the generation back.
  ShapeCheck checkShape = nullptr;
  // The change history's entries of a restore, from the changes of the program's files.
  storage::EntriesOfChanges restoreHistory = nullptr;
};

// The exit status of a subcommand that met a file it could not read or write.
inline constexpr int subcommandErrorStatus = 2;

// The outcome of reading the command line: the program ends with `status` (help, version or
// a refusal, already reported), or goes on with the interactive start or a subcommand.
struct ParsedCommandLine {
  std::optional<int> status;
  const Subcommand* subcommand = nullptr;  // none: the interactive start
  CommandLineChoice choice;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv,
                                   const ProgramCommandLine& program);

// Runs a subcommand: finds the game directory, runs it, reports a base::FatalError on standard
// error. Gives the exit status.
int runSubcommand(const ProgramCommandLine& program, const Subcommand& subcommand,
                  const CommandLineChoice& choice);

// Handles the command line: the interactive start runs `interactive` in the terminal, with
// the chosen game directory and backup generations in the console's settings.
int runFromCommandLine(int argc, char** argv, const ProgramCommandLine& program,
                       int (*interactive)());

// The backup generations the interactive start keeps, as the command line chose them.
storage::KeptGenerations keptAtStart();

// A directory text as the data file names are glued to it: with a trailing separator.
std::string withSeparator(std::string directory);

}  // namespace cli
