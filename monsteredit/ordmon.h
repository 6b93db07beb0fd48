// ORDMON, the monster editor, as a whole program.
#pragma once

#include "game_directory.h"
#include "game_lock.h"
#include "start_backups.h"

namespace ordmon {

inline constexpr const char* moduleName = "ORDMON";

// What every start does after its notice, before anything is read (see start_backups.h), for
// monsters.1 to monsters.12 and their backups monsters.1a to monsters.12a.
storage::StartReport backUpLevelFiles(const storage::GameDirectory& game,
                                      const storage::KeptGenerations& kept);
// The same backups for a run that saves from the command line (set, import), under its lock,
// with a generation of `kind` that stays only once the save went through (SaveBackups::keep).
storage::SaveBackups backUpLevelFilesBeforeSave(const storage::GameLock& lock,
                                                storage::GenerationKind kind);

// Runs the monster editor on the current console; gives the exit status.
int runOrdmon();

}  // namespace ordmon
