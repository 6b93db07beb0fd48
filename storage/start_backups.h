// What every start does after its notice and before anything is read, the same for both
// programs but for their files: under the lock, a save that an interrupted run left is finished
// or undone, the temporaries an interrupted replacement left are removed, each data file is
// copied to its backup beside it, and a backup generation is kept.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup_generations.h"
#include "game_directory.h"

namespace storage {

// What the start has to say, a line each: a save it finished or undid, a copy that failed, a
// generation it could not keep, another screen open on the game. `waits` when the operator
// should read them before the next screen takes their place (after a recovery, or beside
// another screen).
struct StartReport {
  std::vector<std::string> lines;
  bool waits = false;
};

// Throws base::FatalError only for what stops the start (a save journal that cannot be taken
// up); a failed copy or generation is a line of the report, and the program goes on.
StartReport backUpAtStart(const GameDirectory& game, const ProgramFiles& program,
                          std::span<const BackupCopy> copies, int keep);

}  // namespace storage
