// ordmon's command line: the interactive start and the operator's subcommands, in one table.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "command_line.h"

namespace ordmon {

extern const cli::ProgramCommandLine commandLine;

}  // namespace ordmon
