// A save of one or more files as one whole: check that every file can be written, journal
// the changes, write them, sync, clear the journal. A failure puts back what was written; a
// kill leaves the journal, and the next run finishes the save (or the undo of a failed one).
// Every step runs under the game directory's lock, the plan of the changes included.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "game_directory.h"
#include "game_lock.h"
#include "save_journal.h"

namespace storage {

// The lock taken for a save, and what the recovery it made first did: one line for each save an
// interrupted run left that it finished or undid ("An interrupted save was finished: ...").
struct LockedGame {
  GameLock lock;
  std::vector<std::string> recovered;
};

// Takes the lock for a save of `program`'s files, and first finishes or undoes a save of them
// that an interrupted run left. Throws base::FatalError.
LockedGame lockForSaving(const GameDirectory& game, const ProgramFiles& program);

// Writes the changes, planned under `lock`, in their order. A save of one whole file replaced
// by a rename needs no journal; any other keeps one in the game directory while it runs.
// Throws base::FatalError, after putting back what was written.
void saveChanges(const GameLock& lock, const std::vector<FileChange>& changes,
                 const std::string& where);

// The changes a save is made of, each planned on what its file holds now. Throw base::FatalError (a
// file that cannot be read).
// The whole content `bytes` for the file (a missing file counts as empty).
FileChange wholeFileChange(const GameDirectory& game, std::string_view name, std::string bytes,
                           const std::string& where);
// Bytes written at `offset` over the `length` bytes the file holds there now (fewer past its
// end); the caller sets the change's `after`, `length` bytes.
FileChange regionChange(const GameDirectory& game, std::string_view name, off_t offset,
                        std::size_t length, const std::string& where);
// The line `line` added at the end of the file.
FileChange appendChange(const GameDirectory& game, std::string_view name, std::string line,
                        const std::string& where);

// Finishes, or undoes, each save of the lock's program that an interrupted run left; gives one
// line for each. A file that has changed since in a way the save cannot account for is left as
// it is, and the line says so. Throws base::FatalError, naming a journal that cannot be taken
// up.
std::vector<std::string> recoverInterruptedSaves(const GameLock& lock);

// The start's lock, under which it finishes an interrupted save, cleans up and makes its
// backups and generation: as lockForSaving, but a user who may not write the lock file (or a
// game directory that cannot be opened) leaves the start to go on with a shared lock (or none),
// each step reporting its own failure.
LockedGame lockForStart(const GameDirectory& game, const ProgramFiles& program);

// What every run that reads the files does first: the same recovery, under the lock (shared for
// a user who may not write it, who is then refused a save that waits to be finished).
std::vector<std::string> recoverBeforeReading(const GameDirectory& game,
                                              const ProgramFiles& program);

// The most bytes a journal of the program's files can hold: twice what the files and their
// copies in the backup generations hold, and room for the journal's own lines.
std::uintmax_t journalSizeBound(const GameDirectory& game, const ProgramFiles& program);

}  // namespace storage
