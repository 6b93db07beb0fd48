// ORDEDIT, the player editor, as a whole program.
#pragma once

#include "game_directory.h"
#include "game_lock.h"
#include "start_backups.h"

namespace ordedit {

inline constexpr const char* moduleName = "ORDEDIT";

// What every start does after its notice, before anything is read (see start_backups.h), for
// namelist.dat and players.dat and their .fbl backups.
storage::StartReport backUpPlayerFiles(const storage::GameDirectory& game,
                                       const storage::KeptGenerations& kept);
// The same backups for a run that saves from the command line (set, import), under its lock,
// with a generation of `kind` that stays only once the save went through (SaveBackups::keep).
storage::SaveBackups backUpPlayerFilesBeforeSave(const storage::GameLock& lock,
                                                 storage::GenerationKind kind);

// Runs the player editor on the current console; gives the exit status.
int runOrdedit();

}  // namespace ordedit
