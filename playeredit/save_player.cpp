#include "save_player.h"

#include <algorithm>

#include "namelist.h"
#include "player_file.h"

namespace ordedit {

namespace {

bool holdsEntry(const NameList& list, const NameEntry& entry) {
  return std::any_of(list.entries.begin(), list.entries.end(), [&](const NameEntry& held) {
    return held.bbsName == entry.bbsName && held.alias == entry.alias;
  });
}

}  // namespace

// The name list first, then the record, which is written even when nothing changed.
void saveActivePlayer(EditorState& state, const StatusFields& status, bool aliasChanged) {
  if (aliasChanged) {
    if (state.currentPlayer.alias == deletedMarker)
      removeNameEntry(state, state.selectedEntry);
    else
      renameNameEntry(state, state.selectedEntry, state.currentPlayer.alias);
  }
  state.currentPlayer.statusString = packStatusString(status);
  savePlayerRecord(state, state.foundRecordNumber);
}

// The name-list line first, then the record at its own number. When the name list already
// holds the very line (left by a reactivation whose record save failed), it is not added twice:
// reviving the record again under the same names completes that reactivation.
void saveRevivedPlayer(EditorState& state, const NameEntry& entry, const StatusFields& status,
                       long recordNumber) {
  if (!holdsEntry(state.nameList, entry)) appendNameLine(state, entry);
  state.currentPlayer.statusString = packStatusString(status);
  state.nameListStale = true;
  savePlayerRecord(state, recordNumber);
}

}  // namespace ordedit
