#include "save_player.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "keyboard.h"
#include "namelist.h"
#include "record_merge.h"
#include "save_changes.h"

namespace ordedit {

namespace {

bool holdsEntry(const NameList& list, const NameEntry& entry) {
  return std::any_of(list.entries.begin(), list.entries.end(), [&](const NameEntry& held) {
    return held.bbsName == entry.bbsName && held.alias == entry.alias;
  });
}

// Thrown from inside the transaction, before it writes anything: the record the save would
// write holds another alias than the one loaded.
struct RecordTakenMeanwhile {};

// The record as the merge gives it from what players.dat holds for it just before the write;
// the values that both sides changed go to `conflicts`.
FinalRecord mergedRecord(const EditorState& state, std::vector<MergeConflict>& conflicts) {
  return [&state, &conflicts](std::string_view stored) {
    const PlayerRecord now = playerFromRecord(stored);
    if (now.alias != state.loadedPlayer.alias) throw RecordTakenMeanwhile{};
    MergedPlayer merged = mergePlayer(state.loadedPlayer, state.currentPlayer, now);
    conflicts = std::move(merged.conflicts);
    return recordBytes(merged.record);
  };
}

void reportConflicts(const std::vector<MergeConflict>& conflicts) {
  if (conflicts.empty()) return;
  for (const auto& conflict : conflicts)
    console::printText(std::string(playerFileName) + " changed " + std::string(conflict.field) +
                           " to \"" + conflict.gameValue + "\" meanwhile; saved \"" +
                           conflict.savedValue + "\".",
                       console::endLine);
  console::printText("Press any key.", console::endLine);
  console::waitKey();
}

// The save's transaction with the merged record; then the conflicts are shown. Gives whether
// anything was written. When the record holds another player now, the operator is told, and
// the name list in memory (which may show a rename or removal that was not written) is read
// again before the list is next shown.
bool saveMerged(EditorState& state, const storage::GameLock& lock,
                std::optional<storage::FileChange> nameList, long recordNumber) {
  std::vector<MergeConflict> conflicts;
  try {
    savePlayerTransaction(state, lock, std::move(nameList), recordNumber,
                          mergedRecord(state, conflicts));
  } catch (const RecordTakenMeanwhile&) {
    state.nameListStale = true;
    console::printText("Record " + std::to_string(recordNumber) + " no longer holds " +
                           state.loadedPlayer.alias + "; nothing was saved. Press any key.",
                       console::endLine);
    console::waitKey();
    return false;
  }
  reportConflicts(conflicts);
  return true;
}

}  // namespace

// The record is written even when nothing changed. The changes are planned under the lock, on
// what the files hold once every other tool's save is done.
bool saveActivePlayer(EditorState& state, const StatusFields& status, bool aliasChanged) {
  const storage::LockedGame locked = storage::lockForSaving(state.game, playerFiles);
  console::showLines(locked.recovered, false);
  const storage::GameLock& lock = locked.lock;
  std::optional<storage::FileChange> nameList;
  if (aliasChanged)
    nameList = state.currentPlayer.alias == deletedMarker
                   ? nameListWithout(state, state.selectedEntry)
                   : renamedNameList(state, state.selectedEntry, state.currentPlayer.alias);
  state.currentPlayer.statusString = packStatusString(status);
  const bool listChanged = nameList.has_value();
  const bool saved = saveMerged(state, lock, std::move(nameList), state.foundRecordNumber);
  if (saved && listChanged) noteNameListWritten(state);
  return saved;
}

// When the name list already holds the very line (left by an older reactivation whose record
// save failed), it is not added twice: reviving the record again completes that reactivation.
void saveRevivedPlayer(EditorState& state, const NameEntry& entry, const StatusFields& status,
                       long recordNumber) {
  const storage::LockedGame locked = storage::lockForSaving(state.game, playerFiles);
  console::showLines(locked.recovered, false);
  const storage::GameLock& lock = locked.lock;
  loadNameList(state);  // as it is now, another tool's saves included
  std::optional<storage::FileChange> nameLine;
  if (!holdsEntry(state.nameList, entry)) nameLine = nameLineChange(state, entry);
  state.currentPlayer.statusString = packStatusString(status);
  state.nameListStale = true;
  saveMerged(state, lock, std::move(nameLine), recordNumber);
}

void savePlayerTransaction(EditorState& state, const storage::GameLock& lock,
                           std::optional<storage::FileChange> nameList, long recordNumber,
                           const FinalRecord& finalRecord) {
  std::vector<storage::FileChange> changes;
  if (nameList) changes.push_back(std::move(*nameList));
  changes.push_back(recordChange(state, recordNumber, finalRecord));
  storage::saveChanges(lock, changes, "savePlayer");
  clearPlayerRecord(state.currentPlayer);
}

}  // namespace ordedit
