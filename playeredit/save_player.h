// The two saves of the player editor: the active player's (the name list when the alias
// changed, and the record at its own number) and a revived player's (a new name-list line, and
// the record of the deleted player). Each is one transaction: both files or neither. Inside it,
// just before the write, the record is read again: when the game has given it to another alias
// since the visit opened it, nothing is written; when the game has changed it, what it wrote is
// merged with the operator's changes (record_merge.h). A save presents nothing: it gives back
// its outcome, and the screen or the command line shows it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game_directory.h"
#include "game_lock.h"
#include "history.h"
#include "namelist.h"
#include "record_merge.h"
#include "record_visit.h"

namespace ordedit {

enum class SaveResult {
  saved,        // both files, or the record alone
  recordTaken,  // the record holds another alias now: nothing was written
};

struct SaveOutcome {
  SaveResult result = SaveResult::saved;
  // The lines of a save a kill interrupted, finished or undone first under the lock.
  std::vector<std::string> recovered = {};
  // The edited entry, no longer in namelist.dat: the file was left as the game wrote it (and the
  // record still saved).
  std::optional<NameEntry> entryGone = {};
  std::vector<MergeConflict> conflicts = {};  // values the game and the operator both changed
};

// Saves the visit's record at its number, its status packed into it; when the alias changed,
// also renames entry `entryNumber` of `list`, or removes it for the deleted marker. `list` is
// then as the save left it: renamed, or namelist.dat's fresh content when the game changed the
// file. Refusals and file errors are thrown as FatalError, with both files as they were.
// Each value the save changes is an entry of the change history, of `run`, in the same
// transaction.
SaveOutcome saveActivePlayer(const storage::GameDirectory& game, NameList& list, int entryNumber,
                             const RecordVisit& visit, const storage::HistoryRun& run);
// The same under a lock the caller holds for its whole run (its recovery already made).
SaveOutcome saveActivePlayer(const storage::GameLock& lock, NameList& list, int entryNumber,
                             const RecordVisit& visit, const storage::HistoryRun& run);

// Adds the entry's line to namelist.dat (unless the list already holds that very line) and
// saves the visit's record, its status packed into it, at its number.
SaveOutcome saveRevivedPlayer(const storage::GameDirectory& game, const RecordVisit& visit,
                              const NameEntry& entry, const storage::HistoryRun& run);
// The same under a lock the caller holds for its whole run (its recovery already made).
SaveOutcome saveRevivedPlayer(const storage::GameLock& lock, const RecordVisit& visit,
                              const NameEntry& entry, const storage::HistoryRun& run);

// The save of several records at once (import): each visit's record at its number, its status
// packed into it, all of them or none, each merged with what players.dat holds for it just
// before the write. When a record holds another alias by then, nothing is written.
struct RecordsSave {
  SaveResult result = SaveResult::saved;
  std::size_t taken = 0;  // recordTaken: the visit whose record holds another alias
  std::vector<std::vector<MergeConflict>> conflicts = {};  // each visit's, in their order
};
RecordsSave saveRecords(const storage::GameLock& lock, std::span<const RecordVisit> visits,
                        const storage::HistoryRun& run);

// The words of an outcome, the same on the screens and on the command line.
std::string recordTakenText(const RecordVisit& visit);  // "Record 1 no longer holds Alice; ..."
std::string conflictText(const MergeConflict& conflict);
// Two sentences: that the entry is gone, and that the file was left alone.
std::array<std::string, 2> entryGoneText(const NameEntry& entry);

}  // namespace ordedit
