// Operating-system commands. Only "copy SRC DST" is known, for two files of the game
// directory; it is carried out in-process as an exact, atomic copy, and no shell is ever
// started.
#pragma once

#include <string_view>

#include "game_directory.h"

namespace console {

// Runs the command line, showing any problem on the console; never fails the program. The
// source is read as a data file (a trusted link followed), the copy written as a backup (a
// link at its name replaced, never followed).
void runCommand(const GameDirectory& game, std::string_view commandLine);

}  // namespace console
