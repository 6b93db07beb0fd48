#include "ordmon_cli.h"

#include "backup_commands.h"
#include "backup_generations.h"
#include "monster_check.h"
#include "monster_export.h"
#include "monster_set.h"
#include "usage.h"

namespace ordmon {

namespace {

using Option = console::SubcommandOption;

constexpr std::array reportOptions{Option::json, Option::output};
constexpr std::array setOptions{Option::arguments, Option::dryRun, Option::keep};
constexpr std::array restoreOptions{Option::when, Option::dryRun, Option::keep};

int listBackups(const console::SubcommandRun& run) {
  return console::listBackups(run, generationFileNames);
}

int restoreBackup(const console::SubcommandRun& run) {
  return console::restoreBackup(run, generationFileNames);
}

constexpr std::array<console::Subcommand, 5> subcommands{{
    {"check", "Report inconsistencies in the level files", reportOptions, runCheck},
    {"export", "Print every level's monsters as CSV or JSON lines", reportOptions, runExport},
    {"set", "Change one level: LEVEL add NAME..., LEVEL delete N or LEVEL rename N NAME",
     setOptions, runSet, "The level, the operation and its names or numbers"},
    {"backups", "List the backup generations", reportOptions, listBackups},
    {"restore", "Put a backup generation back", restoreOptions, restoreBackup},
}};

}  // namespace

void keepBackupGeneration(const std::string& gameDirectory) {
  console::keepStartGeneration(gameDirectory, generationFileNames);
}

const console::ProgramCommandLine commandLine{info, subcommands};

}  // namespace ordmon
