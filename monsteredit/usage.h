// What --help and --version print.
#pragma once

#include "program.h"

namespace ordmon {

inline constexpr console::ProgramInfo info{
    "ordmon", "ordmon 1.0",
    "Usage: ordmon [--help | --version]\n"
    "Edits the monster names of the twelve levels of an Ordwick game. Start it from the\n"
    "directory that holds info.dat, whose first line names the game directory. It backs up\n"
    "monsters.1 to monsters.11 to monsters.1a to monsters.11a before changing anything.\n"};

}  // namespace ordmon
