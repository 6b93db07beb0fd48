/*
 * Backs up the game's data files at a program's start and before a command-line save. Both paths
 * go through copyBackups, and the pairs it gives back, those whose new backup was renamed into
 * place, are handed on to the generation. A problem reported by a copy or a generation becomes a
 * line of text and the run goes on. The start path takes its own lock first, while the save path
 * works under the caller's.
 */
#include "start_backups.h"

#include "backup_generations.h"
#include "command.h"
#include "files.h"
#include "save_changes.h"

namespace storage {

namespace {

std::string generationProblem(const GameDirectory& game, const base::FatalError& error) {
  return "Cannot keep a backup generation in " + game.path(generationsDirectory) + ": " +
         error.what();
}

// The copies beside the files, after the temporaries an interrupted copy left; a failed copy is
// a line of `lines`. Gives the backups a generation may share its bytes with.
std::vector<BackupCopy> copyBackups(const GameDirectory& game, std::span<const BackupCopy> copies,
                                    std::vector<std::string>& lines) {
  for (const BackupCopy& copy : copies) {
    removeStrayTemporaries(game, copy.data, FileRole::data);
    removeStrayTemporaries(game, copy.backup, FileRole::backup);
  }
  std::vector<BackupCopy> renamed;
  for (const BackupCopy& copy : copies) {
    std::string line = "copy " + game.path(copy.data);
    line += ' ';
    line += game.path(copy.backup);
    CommandOutcome outcome = runCommand(game, line);
    // The two results are read apart: a copy that reports a problem still counts as renamed when
    // its backup did get into place.
    if (outcome.problem) lines.push_back(std::move(*outcome.problem));
    if (outcome.renamedIntoPlace) renamed.push_back(copy);
  }
  // One sync for all the backups' names, which last before the files can change.
  if (!renamed.empty()) syncBackupNames(game);
  return renamed;
}

}  // namespace

StartReport backUpAtStart(const GameDirectory& game, const ProgramFiles& program,
                          std::span<const BackupCopy> copies, const KeptGenerations& kept) {
  StartReport report;
  const LockedGame locked = lockForStart(game, program);
  report.lines = locked.recovered;
  // Set before the copies add their lines, so a failed copy or generation alone does not make the
  // start wait.
  report.waits = !locked.recovered.empty();
  const std::vector<BackupCopy> renamed = copyBackups(game, copies, report.lines);
  // Only the generation's error is caught here; one thrown while locking or copying goes on to the
  // caller.
  try {
    makeGeneration(locked.lock, GenerationKind::start, kept, renamed);
  } catch (const base::FatalError& error) {
    report.lines.push_back(generationProblem(game, error));
  }
  for (const OpenScreen& screen : otherOpenScreens(game)) {
    report.lines.push_back("Also open on this game: " + describe(screen) + ".");
    report.waits = true;
  }
  return report;
}

std::string cannotPrune(const base::FatalError& error) {
  std::string line = "Cannot prune the backup generations: " + std::string(error.what());
  if (!error.file.empty()) line += ": " + error.file;
  return line;
}

std::optional<std::string> SaveBackups::keep(const KeptGenerations& kept) {
  const std::optional<base::FatalError> failure = generation.keep(kept);
  if (!failure) return std::nullopt;
  return cannotPrune(*failure);
}

SaveBackups backUpBeforeSave(const GameLock& lock, std::span<const BackupCopy> copies,
                             GenerationKind kind) {
  SaveBackups backups;
  const std::vector<BackupCopy> renamed = copyBackups(lock.game(), copies, backups.lines);
  try {
    // When the constructor throws, nothing is assigned: `generation` stays as default-built, and
    // the copies' lines are still returned.
    backups.generation = GenerationBeforeSave(lock, kind, renamed);
  } catch (const base::FatalError& error) {
    backups.lines.push_back(generationProblem(lock.game(), error));
  }
  return backups;
}

}  // namespace storage
