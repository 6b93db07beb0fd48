// ORDEDIT, the player editor, as a whole program.
#pragma once

#include "game_directory.h"

namespace ordedit {

inline constexpr const char* moduleName = "ORDEDIT";

// What every start does after its notice, before anything is read, under the lock: finishes (or
// undoes) a save a kill interrupted, copies namelist.dat and players.dat to their .fbl backups
// (a failed copy is reported on the console and the program goes on) and keeps a backup
// generation. Gives whether a save was finished or undone (a line on the console says so).
bool backUpPlayerFiles(const console::GameDirectory& game);

// Runs the player editor on the current console; gives the exit status.
int runOrdedit();

}  // namespace ordedit
