#include "ordedit_cli.h"

#include "backup_commands.h"
#include "backup_generations.h"
#include "player_check.h"
#include "player_export.h"
#include "player_set.h"
#include "usage.h"

namespace ordedit {

namespace {

using Option = console::SubcommandOption;

constexpr std::array reportOptions{Option::json, Option::output};
constexpr std::array setOptions{Option::arguments, Option::dryRun, Option::keep};
constexpr std::array restoreOptions{Option::when, Option::dryRun, Option::keep};

int listBackups(const console::SubcommandRun& run) {
  return console::listBackups(run, backedUpFileNames);
}

int restoreBackup(const console::SubcommandRun& run) {
  return console::restoreBackup(run, backedUpFileNames);
}

constexpr std::array<console::Subcommand, 5> subcommands{{
    {"check", "Report inconsistencies in the player files", reportOptions, runCheck},
    {"export", "Print every player as CSV or JSON lines", reportOptions, runExport},
    {"set", "Change fields of one player: ALIAS FIELD=VALUE ...", setOptions, runSet,
     "The alias, then FIELD=VALUE for each change (fields named as export names them)"},
    {"backups", "List the backup generations", reportOptions, listBackups},
    {"restore", "Put a backup generation back", restoreOptions, restoreBackup},
}};

}  // namespace

void keepBackupGeneration(const std::string& gameDirectory) {
  console::keepStartGeneration(gameDirectory, backedUpFileNames);
}

const console::ProgramCommandLine commandLine{info, subcommands};

}  // namespace ordedit
