// ORDMON, the monster editor, as a whole program.
#pragma once

#include "game_directory.h"
#include "start_backups.h"

namespace ordmon {

inline constexpr const char* moduleName = "ORDMON";

// What every start does after its notice, before anything is read (see start_backups.h), for
// monsters.1 to monsters.12 and their backups monsters.1a to monsters.12a, keeping `keep`
// backup generations.
storage::StartReport backUpLevelFiles(const storage::GameDirectory& game, int keep);

// Runs the monster editor on the current console; gives the exit status.
int runOrdmon();

}  // namespace ordmon
