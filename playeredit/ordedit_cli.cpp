/*
 * Builds the constant table of ordedit's subcommands and the command line object that exposes it.
 * Seven rows pair a name and help text with an option set and a run function, and the last three
 * come ready-made from cli.
 */
#include "ordedit_cli.h"

#include "backup_commands.h"
#include "backup_generations.h"
#include "player_check.h"
#include "player_diff.h"
#include "player_export.h"
#include "player_file.h"
#include "player_history.h"
#include "player_import.h"
#include "player_set.h"
#include "player_undo.h"
#include "usage.h"

namespace ordedit {

namespace {

using cli::reportOptions;
using cli::setOptions;

// Supplies playerLog to the shared log command, because the function named in a table row takes
// only the run.
int runLog(const cli::SubcommandRun& run) {
  return cli::runLog(run, playerLog);
}

// The count is written out: an eleventh row does not compile until it is raised.
constexpr std::array<cli::Subcommand, 10> subcommands{{
    {"check", "Report inconsistencies in the player files", reportOptions, runCheck},
    {"export", "Print every player as CSV or JSON lines", cli::exportOptions, runExport},
    {"set", "Change fields of one player: ALIAS FIELD=VALUE ...", setOptions, runSet,
     "The alias, then FIELD=VALUE for each change (fields named as export names them)"},
    {"diff", "Show what differs between a backup generation and the files now, or two",
     cli::diffOptions, runDiff},
    {"import", "Give an edited export back: every changed value of FILE, all or none",
     cli::importOptions, runImport},
    {"log", "Show the change history: every value a save changed, newest last", cli::logOptions,
     runLog, "The alias of a player, to show only the changes of that player"},
    {"undo", "Put back the old values of history entries: ID...", cli::undoOptions, runUndo,
     "The IDs of the entries, as log shows them"},
    cli::backupsSubcommand,
    cli::restoreSubcommand,
    cli::recoverSubcommand,
}};

}  // namespace

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this file.
const cli::ProgramCommandLine commandLine{info, subcommands, playerFiles, checkPlayerFileShape,
                                          restoredPlayerEntries};

}  // namespace ordedit
