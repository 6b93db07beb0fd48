// What --help and --version print: the generated usage, options and subcommands, then this.
#pragma once

#include "program.h"

namespace ordedit {

// Keeps the program's name, version and help text in one compile-time constant, inline so that
// several sources can include it. The text carries its own line breaks and states exit statuses 0,
// 1 and 2, which must stay true of what the program returns.
inline constexpr console::ProgramInfo info{
    "ordedit", "ordedit 1.0",
    "Edits the players of an Ordwick game. Started without a subcommand, it runs on the terminal\n"
    "from the directory that holds info.dat, whose first line names the game directory (or on\n"
    "the game directory that --game names). It backs up namelist.dat and players.dat to\n"
    "namelist.fbl and players.fbl, and to a new generation in backups/, before changing\n"
    "anything. The subcommands run without a terminal; ordedit SUBCOMMAND --help tells more.\n"
    "Exit status: 0 done, 1 check found something, diff a difference, set or import\n"
    "refused a value or undo left a conflict, 2 bad arguments or a file that could not be\n"
    "read or written.\n"};

}  // namespace ordedit
