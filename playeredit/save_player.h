// The two saves of the player editor: the active player's (the name list when the alias
// changed, then the record at its own number) and a revived player's (a new name-list line,
// then the record of the deleted player).
#pragma once

#include "state.h"

namespace ordedit {

// Saves currentPlayer at foundRecordNumber with `status` packed into it; when `aliasChanged`,
// first renames entry selectedEntry of the name list, or removes it for the deleted marker.
void saveActivePlayer(EditorState& state, const StatusFields& status, bool aliasChanged);

// Adds the entry's line to namelist.dat (unless the list already holds that very line, left by
// a reactivation whose record save failed) and saves currentPlayer, with `status` packed into
// it, as record `recordNumber`. Sets nameListStale.
void saveRevivedPlayer(EditorState& state, const NameEntry& entry, const StatusFields& status,
                       long recordNumber);

}  // namespace ordedit
