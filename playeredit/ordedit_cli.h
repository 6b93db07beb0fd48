// ordedit's command line: the interactive start and the operator's subcommands, in one table.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "command_line.h"

namespace ordedit {

// The files that a start backs up, also in every backup generation.
inline constexpr std::array<std::string_view, 2> backedUpFileNames{"namelist.dat", "players.dat"};

// The start's backup generation (backups/<date-time>/), after the backups beside the files.
void keepBackupGeneration(const std::string& gameDirectory);

extern const console::ProgramCommandLine commandLine;

}  // namespace ordedit
