/*
 * Puts the program's command line together as data: a table ties each subcommand's name and help
 * text to its options and the function that runs it. commandLine then joins that table with the
 * program's texts, its files and the two level-specific functions for checking a file's shape and
 * listing restored entries. A new subcommand therefore needs only a row here and its function.
 */
#include "ordmon_cli.h"

#include "backup_commands.h"
#include "backup_generations.h"
#include "level_file.h"
#include "monster_check.h"
#include "monster_diff.h"
#include "monster_export.h"
#include "monster_history.h"
#include "monster_import.h"
#include "monster_set.h"
#include "monster_undo.h"
#include "usage.h"

namespace ordmon {

namespace {

using cli::reportOptions;
using cli::setOptions;

// A row's function takes nothing but the run, so this one supplies monsterLog to the shared log
// command.
int runLog(const cli::SubcommandRun& run) {
  return cli::runLog(run, monsterLog);
}

// The size has to follow the number of rows; one row too many does not compile.
constexpr std::array<cli::Subcommand, 10> subcommands{{
    {"check", "Report inconsistencies in the level files", reportOptions, runCheck},
    {"export", "Print every level's monsters as CSV or JSON lines", cli::exportOptions, runExport},
    {"set", "Change one level: LEVEL add NAME..., LEVEL delete N or LEVEL rename N NAME",
     setOptions, runSet, "The level, the operation and its names or numbers"},
    {"diff", "Show what differs between a backup generation and the level files now, or two",
     cli::diffOptions, runDiff},
    {"import", "Give an edited export back: every level's names in FILE, all or none",
     cli::importOptions, runImport},
    {"log", "Show the change history: every monster a save changed, newest last", cli::logOptions,
     runLog, "A level, to show only the changes of that level"},
    {"undo", "Put back the monsters that history entries changed: ID...", cli::undoOptions, runUndo,
     "The IDs of the entries, as log shows them"},
    cli::backupsSubcommand,
    cli::restoreSubcommand,
    cli::recoverSubcommand,
}};

}  // namespace

const cli::ProgramCommandLine commandLine{info, subcommands, monsterFiles, checkLevelFileShape,
                                          restoredLevelEntries};

}  // namespace ordmon
