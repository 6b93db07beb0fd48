// ordmon's command line: the interactive start and the operator's subcommands, in one table.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "command_line.h"

namespace ordmon {

// The files of every backup generation: all twelve levels.
inline constexpr std::array<std::string_view, 12> generationFileNames{
    "monsters.1", "monsters.2", "monsters.3", "monsters.4",  "monsters.5",  "monsters.6",
    "monsters.7", "monsters.8", "monsters.9", "monsters.10", "monsters.11", "monsters.12"};

// The start's backup generation (backups/<date-time>/), after the backups beside the files.
void keepBackupGeneration(const std::string& gameDirectory);

extern const console::ProgramCommandLine commandLine;

}  // namespace ordmon
