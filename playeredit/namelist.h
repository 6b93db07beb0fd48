// namelist.dat: one line per active player, bbsName + " ~" + alias, each ended by CR LF.
#pragma once

#include <string>

#include "state.h"

namespace ordedit {

void loadNameList(EditorState& state);     // replaces the NameList; clears nameListStale
void rewriteNameList(EditorState& state);  // writes entries 1 to nameCount, replacing the file

// The save sequence's two changes to the list, each applied in memory and written at once.
// When the game changed the file since it was loaded, the change is applied to the file's
// fresh content instead, so that no line the game added is lost.
void renameNameEntry(EditorState& state, int entryNumber, const std::string& alias);
void removeNameEntry(EditorState& state, int entryNumber);  // the last entry takes its place

// Adds one line at the end of the file with a single append (reactivating a player).
void appendNameLine(const EditorState& state, const NameEntry& entry);

}  // namespace ordedit
