// ORDEDIT, the player editor, as a whole program.
#pragma once

#include "game_directory.h"
#include "start_backups.h"

namespace ordedit {

inline constexpr const char* moduleName = "ORDEDIT";

// What every start does after its notice, before anything is read (see start_backups.h), for
// namelist.dat and players.dat and their .fbl backups, keeping `keep` backup generations.
storage::StartReport backUpPlayerFiles(const storage::GameDirectory& game, int keep);

// Runs the player editor on the current console; gives the exit status.
int runOrdedit();

}  // namespace ordedit
