// ORDMON, the monster editor, as a whole program.
#pragma once

#include "game_directory.h"

namespace ordmon {

inline constexpr const char* moduleName = "ORDMON";

// Copies monsters.1 to monsters.12 to monsters.1a to monsters.12a; a failed copy is reported
// on the screen and the program goes on. A save that a kill interrupted is finished (or
// undone) first, and the temporaries it left are cleared; gives whether there was one (a line
// on the console says so).
bool backUpLevelFiles(const console::GameDirectory& game);

// Runs the monster editor on the current console; gives the exit status.
int runOrdmon();

}  // namespace ordmon
