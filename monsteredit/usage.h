// What --help and --version print: the generated usage, options and subcommands, then this.
#pragma once

#include "program.h"

namespace ordmon {

// The literals join into one text, so each line needs its own \n. The level count, file names and
// exit statuses are plain words here: a change to levelCount or to refusedStatus in
// monster_set.cpp does not reach them and has to be repeated by hand.
inline constexpr console::ProgramInfo info{
    "ordmon", "ordmon 1.0",
    "Edits the monster names of the twelve levels of an Ordwick game. Started without a\n"
    "subcommand, it runs on the terminal from the directory that holds info.dat, whose first\n"
    "line names the game directory (or on the game directory that --game names). It backs up\n"
    "monsters.1 to monsters.12 to monsters.1a to monsters.12a, and to a new generation in\n"
    "backups/, before changing anything. The subcommands run without a terminal;\n"
    "ordmon SUBCOMMAND --help tells more.\n"
    "Exit status: 0 done, 1 check found something, diff a difference, set or import\n"
    "refused a value or undo left a conflict, 2 bad arguments or a file that could not be\n"
    "read or written.\n"};

}  // namespace ordmon
