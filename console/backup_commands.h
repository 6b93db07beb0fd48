// The backups and restore subcommands, the same for both programs but for the files that each
// backs up.
#pragma once

#include <span>
#include <string_view>

#include "command_line.h"

namespace console {

// Lists the generations, oldest first: name, then each file and its size (or JSON lines).
int listBackups(const SubcommandRun& run, std::span<const std::string_view> files);

// Puts the generation WHEN names back (the newest by default), after keeping the files as they
// are now as a generation of their own; with --dry-run says what would change.
int restoreBackup(const SubcommandRun& run, std::span<const std::string_view> files);

}  // namespace console
