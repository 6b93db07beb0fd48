#include "start_backups.h"

#include "backup_generations.h"
#include "command.h"
#include "files.h"
#include "game_lock.h"
#include "save_changes.h"

namespace storage {

StartReport backUpAtStart(const GameDirectory& game, const ProgramFiles& program,
                          std::span<const BackupCopy> copies, int keep) {
  StartReport report;
  const LockedGame locked = lockForStart(game, program);
  report.lines = locked.recovered;
  report.waits = !locked.recovered.empty();
  for (const BackupCopy& copy : copies) {
    removeStrayTemporaries(game, copy.data, FileRole::data);
    removeStrayTemporaries(game, copy.backup, FileRole::backup);
  }
  std::vector<BackupCopy> renamed;  // backups a generation may share its bytes with
  for (const BackupCopy& copy : copies) {
    std::string line = "copy " + game.path(copy.data);
    line += ' ';
    line += game.path(copy.backup);
    CommandOutcome outcome = runCommand(game, line);
    if (outcome.problem) report.lines.push_back(std::move(*outcome.problem));
    if (outcome.renamedIntoPlace) renamed.push_back(copy);
  }
  // One sync for all the backups' names, which last before the files can change.
  if (!renamed.empty()) syncBackupNames(game);
  try {
    makeGeneration(locked.lock, keep, {}, renamed);
  } catch (const base::FatalError& error) {
    report.lines.push_back("Cannot keep a backup generation in " + game.path(generationsDirectory) +
                           ": " + error.what());
  }
  for (const OpenScreen& screen : otherOpenScreens(game)) {
    report.lines.push_back("Also open on this game: " + describe(screen) + ".");
    report.waits = true;
  }
  return report;
}

}  // namespace storage
