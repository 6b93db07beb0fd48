#include "save_player.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "namelist.h"
#include "save_changes.h"

namespace ordedit {

namespace {

bool holdsEntry(const NameList& list, const NameEntry& entry) {
  return std::any_of(list.entries.begin(), list.entries.end(), [&](const NameEntry& held) {
    return held.bbsName == entry.bbsName && held.alias == entry.alias;
  });
}

// The record as edited, whatever players.dat holds for it now.
FinalRecord editedRecord(const EditorState& state) {
  return [record = recordBytes(state.currentPlayer)](std::string_view) { return record; };
}

}  // namespace

// The record is written even when nothing changed.
void saveActivePlayer(EditorState& state, const StatusFields& status, bool aliasChanged) {
  std::optional<console::FileChange> nameList;
  if (aliasChanged)
    nameList = state.currentPlayer.alias == deletedMarker
                   ? nameListWithout(state, state.selectedEntry)
                   : renamedNameList(state, state.selectedEntry, state.currentPlayer.alias);
  state.currentPlayer.statusString = packStatusString(status);
  const bool listChanged = nameList.has_value();
  savePlayerTransaction(state, std::move(nameList), state.foundRecordNumber, editedRecord(state));
  if (listChanged) noteNameListWritten(state);
}

// When the name list already holds the very line (left by an older reactivation whose record
// save failed), it is not added twice: reviving the record again completes that reactivation.
void saveRevivedPlayer(EditorState& state, const NameEntry& entry, const StatusFields& status,
                       long recordNumber) {
  std::optional<console::FileChange> nameLine;
  if (!holdsEntry(state.nameList, entry)) nameLine = nameLineChange(state, entry);
  state.currentPlayer.statusString = packStatusString(status);
  state.nameListStale = true;
  savePlayerTransaction(state, std::move(nameLine), recordNumber, editedRecord(state));
}

void savePlayerTransaction(EditorState& state, std::optional<console::FileChange> nameList,
                           long recordNumber, const FinalRecord& finalRecord) {
  std::vector<console::FileChange> changes;
  if (nameList) changes.push_back(std::move(*nameList));
  changes.push_back(recordChange(state, recordNumber, finalRecord));
  console::saveChanges(state.gameDirectory, changes, "savePlayer");
  clearPlayerRecord(state.currentPlayer);
}

}  // namespace ordedit
