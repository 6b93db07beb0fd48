// The two saves of the player editor: the active player's (the name list when the alias
// changed, and the record at its own number) and a revived player's (a new name-list line, and
// the record of the deleted player). Each is one transaction: both files or neither. Inside it,
// just before the write, the record is read again: when the game has given it to another alias
// since loadedPlayer was loaded, nothing is written and the operator is told so; when the game
// has changed it, what it wrote is merged with the operator's changes (record_merge.h), and the
// values that both changed are shown after the save.
#pragma once

#include <optional>

#include "game_lock.h"
#include "player_file.h"
#include "save_journal.h"
#include "state.h"

namespace ordedit {

// Saves currentPlayer at foundRecordNumber with `status` packed into it; when `aliasChanged`,
// also renames entry selectedEntry of the name list, or removes it for the deleted marker.
// Gives whether it was written (not when the record holds another player now).
bool saveActivePlayer(EditorState& state, const StatusFields& status, bool aliasChanged);

// Adds the entry's line to namelist.dat (unless the list already holds that very line) and
// saves currentPlayer, with `status` packed into it, as record `recordNumber`. Sets
// nameListStale.
void saveRevivedPlayer(EditorState& state, const NameEntry& entry, const StatusFields& status,
                       long recordNumber);

// The transaction both saves end in, under the lock its plan was made under: the name list's
// change, if any, and record `recordNumber` as `finalRecord` gives it, written all or nothing;
// then currentPlayer is cleared. `finalRecord` runs before anything is written, so what it
// throws leaves both files untouched. Throws FatalError with both files as they were.
void savePlayerTransaction(EditorState& state, const storage::GameLock& lock,
                           std::optional<storage::FileChange> nameList, long recordNumber,
                           const FinalRecord& finalRecord);

}  // namespace ordedit
