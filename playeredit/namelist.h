// namelist.dat: one line per active player, bbsName + " ~" + alias, each ended by CR LF.
#pragma once

#include <optional>
#include <string>

#include "save_journal.h"
#include "state.h"

namespace ordedit {

void loadNameList(EditorState& state);  // replaces the NameList; clears nameListStale

// The save's change to namelist.dat: entries 1 to nameCount, with what the game appended to
// the file since it was loaded kept after them (also what it appends while the file is being
// replaced). After the save, noteNameListWritten.
storage::FileChange nameListChange(const EditorState& state);
void noteNameListWritten(EditorState& state);

// The save sequence's two changes to the list, applied in memory. When the game changed the
// file since it was loaded, the change is applied to the file's fresh content instead, so that
// no line the game added is lost; nothing when the entry is no longer there (the operator is
// told so, and the file is left alone).
std::optional<storage::FileChange> renamedNameList(EditorState& state, int entryNumber,
                                                   const std::string& alias);
// The last entry takes the removed one's place.
std::optional<storage::FileChange> nameListWithout(EditorState& state, int entryNumber);

// Adds one line at the end of the file with a single append (reactivating a player).
storage::FileChange nameLineChange(const EditorState& state, const NameEntry& entry);

}  // namespace ordedit
