// A save of one or more files as one whole: check that every file can be written, journal
// the changes, write them, sync, clear the journal. A failure puts back what was written; a
// kill leaves the journal, and the next start of either program finishes the save (or the
// undo of a failed one) with recoverInterruptedSaves.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "save_journal.h"

namespace console {

// Writes the changes in their order. A save of one change that is atomic by itself (a whole
// file replaced by a rename, one append, one region) needs no journal; any other keeps one in
// the game directory while it runs. Throws FatalError, after putting back what was written.
void saveChanges(const std::string& gameDirectory, const std::vector<FileChange>& changes,
                 const std::string& where);

// The changes a save is made of, each planned on what its file holds now. A data file's
// symbolic link is followed. Throw FatalError (a file that cannot be read).
// The whole content `bytes` for the file (a missing file counts as empty).
FileChange wholeFileChange(const std::string& path, std::string bytes, const std::string& where);
// Bytes written at `offset` over the `length` bytes the file holds there now (fewer past its
// end); the caller sets the change's `after`, `length` bytes.
FileChange regionChange(const std::string& path, off_t offset, std::size_t length,
                        const std::string& where);
// The line `line` added at the end of the file.
FileChange appendChange(const std::string& path, std::string line, const std::string& where);

// Finishes, or undoes, each save that an interrupted run left in the game directory, and says
// so in one line on the console for each; gives whether it did. A file that has changed since
// in a way the save cannot account for is left as it is, and the line says so. Throws
// FatalError.
bool recoverInterruptedSaves(const std::string& gameDirectory);
// At a start on the terminal, after a recovery's line and the backups' reports: "Press any
// key" and a wait, so that they are read before the next screen takes their place.
void waitForTheRecoveryToBeRead();

}  // namespace console
