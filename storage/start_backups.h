// What every start does after its notice and before anything is read, the same for both
// programs but for their files: under the lock, a save that an interrupted run left is finished
// or undone, the temporaries an interrupted replacement left are removed, each data file is
// copied to its backup beside it, and a backup generation is kept. A run that saves from the
// command line (set, import) backs up the same way under its own lock, but keeps its
// generation only once its save went through.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup_generations.h"
#include "game_directory.h"
#include "game_lock.h"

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
// up); a failed copy or generation is a line of the report, and the program goes on. The
// generation is of the kind GenerationKind::start.
StartReport backUpAtStart(const GameDirectory& game, const ProgramFiles& program,
                          std::span<const BackupCopy> copies, const KeptGenerations& kept);

// The backups of a run that saves from the command line, made under its lock before it plans
// its change: the copies beside the files and a generation of `kind` of the files as they are.
struct SaveBackups {
  std::vector<std::string> lines;   // a copy that failed, a generation that could not be made
  GenerationBeforeSave generation;  // removed again unless kept

  // The save went through: the generation stays and the program's beyond `kept` go. Gives a
  // line when the prune failed.
  std::optional<std::string> keep(const KeptGenerations& kept);
};

// The line of a prune that failed after a run's change went through.
std::string cannotPrune(const base::FatalError& error);

SaveBackups backUpBeforeSave(const GameLock& lock, std::span<const BackupCopy> copies,
                             GenerationKind kind);

}  // namespace storage
