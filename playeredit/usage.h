// What --help and --version print.
#pragma once

#include "program.h"

namespace ordedit {

inline constexpr console::ProgramInfo info{
    "ordedit", "ordedit 1.0",
    "Usage: ordedit [--help | --version]\n"
    "Edits the players of an Ordwick game. Start it from the directory that holds info.dat,\n"
    "whose first line names the game directory. It backs up namelist.dat and players.dat to\n"
    "namelist.fbl and players.fbl before changing anything.\n"};

}  // namespace ordedit
