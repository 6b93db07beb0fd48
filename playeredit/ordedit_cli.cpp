#include "ordedit_cli.h"

#include "backup_commands.h"
#include "backup_generations.h"
#include "player_check.h"
#include "player_export.h"
#include "usage.h"

namespace ordedit {

namespace {

using Option = console::SubcommandOption;

constexpr std::array reportOptions{Option::json, Option::output};
constexpr std::array restoreOptions{Option::when, Option::dryRun, Option::keep};

int listBackups(const console::SubcommandRun& run) {
  return console::listBackups(run, backedUpFileNames);
}

int restoreBackup(const console::SubcommandRun& run) {
  return console::restoreBackup(run, backedUpFileNames);
}

constexpr std::array<console::Subcommand, 4> subcommands{{
    {"check", "Report inconsistencies in the player files", reportOptions, runCheck},
    {"export", "Print every player as CSV or JSON lines", reportOptions, runExport},
    {"backups", "List the backup generations", reportOptions, listBackups},
    {"restore", "Put a backup generation back", restoreOptions, restoreBackup},
}};

}  // namespace

void keepBackupGeneration(const std::string& gameDirectory) {
  console::keepStartGeneration(gameDirectory, backedUpFileNames);
}

const console::ProgramCommandLine commandLine{info, subcommands};

}  // namespace ordedit
