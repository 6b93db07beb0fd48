// The backups and restore subcommands, the same for both programs but for the files that each
// backs up.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "command_line.h"

namespace console {

// Lists the generations, oldest first: name, then each file and its size (or JSON lines).
int listBackups(const SubcommandRun& run, std::span<const std::string_view> files);

// Puts the generation WHEN names back (the newest by default), after keeping the files as they
// are now as a generation of their own; with --dry-run says what would change.
int restoreBackup(const SubcommandRun& run, std::span<const std::string_view> files);

// The option sets that both programs' subcommands take.
inline constexpr std::array reportOptions{SubcommandOption::json, SubcommandOption::output};
inline constexpr std::array setOptions{SubcommandOption::arguments, SubcommandOption::dryRun,
                                       SubcommandOption::keep};
inline constexpr std::array restoreOptions{SubcommandOption::when, SubcommandOption::dryRun,
                                           SubcommandOption::keep};

// The backups and restore rows of a program's subcommand table, for the files it backs up.
template <const auto& files>
int listBackupsOf(const SubcommandRun& run) {
  return listBackups(run, files);
}
template <const auto& files>
int restoreBackupOf(const SubcommandRun& run) {
  return restoreBackup(run, files);
}
template <const auto& files>
constexpr Subcommand backupsSubcommand{"backups", "List the backup generations", reportOptions,
                                       listBackupsOf<files>};
template <const auto& files>
constexpr Subcommand restoreSubcommand{"restore", "Put a backup generation back", restoreOptions,
                                       restoreBackupOf<files>};

}  // namespace console
