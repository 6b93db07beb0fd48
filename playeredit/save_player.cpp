#include "save_player.h"

#include <algorithm>
#include <string>
#include <utility>

#include "game_lock.h"
#include "player_file.h"
#include "player_history.h"
#include "save_changes.h"

namespace ordedit {

namespace {

bool holdsEntry(const NameList& list, const NameEntry& entry) {
  return std::find(list.entries.begin(), list.entries.end(), entry) != list.entries.end();
}

// What a save's history entries share: the run, and the real name of the name-list line whose
// alias the save changes.
struct HistoryOfSave {
  const storage::HistoryRun& run;
  std::string bbsName;
};

// Thrown from inside the transaction, before it writes anything: the record the save would
// write holds another alias than the one loaded.
struct RecordTakenMeanwhile {};

// The record as the merge gives it from what players.dat holds for it just before the write;
// the values that both sides changed go to `conflicts`, and the history entries of the save,
// from the record as held to the record written, to `entries`.
FinalRecord mergedRecord(const PlayerRecord& loaded, const PlayerRecord& edited,
                         std::vector<MergeConflict>& conflicts, const HistoryOfSave& history,
                         long number, std::vector<storage::HistoryEntry>& entries) {
  return [&loaded, &edited, &conflicts, &history, number, &entries](std::string_view stored) {
    const PlayerRecord now = playerFromRecord(stored);
    if (now.alias != loaded.alias) throw RecordTakenMeanwhile{};
    MergedPlayer merged = mergePlayer(loaded, edited, now);
    conflicts = std::move(merged.conflicts);
    std::string bytes = recordBytes(merged.record);
    if (entries.size() < storage::mostEntriesPerSave)  // the save logs no more
      for (storage::HistoryEntry& entry :
           recordEntries(history.run, number, stored, bytes, history.bbsName))
        entries.push_back(std::move(entry));
    return bytes;
  };
}

// The transaction, under the lock its plan was made under: the name list's change, if any,
// the visit's record as merged and the history's entries, written all or nothing. The merge
// runs before anything is written, so a record taken meanwhile leaves every file untouched.
void saveMerged(const storage::GameLock& lock, std::optional<storage::FileChange> nameList,
                const RecordVisit& visit, const HistoryOfSave& history, SaveOutcome& outcome) {
  const storage::GameDirectory& game = lock.game();
  PlayerRecord edited = visit.edited;
  edited.statusString = packStatusString(visit.status);
  std::vector<storage::FileChange> changes;
  std::vector<storage::HistoryEntry> entries;
  if (nameList) changes.push_back(std::move(*nameList));
  try {
    changes.push_back(recordChange(
        game, visit.number,
        mergedRecord(visit.loaded, edited, outcome.conflicts, history, visit.number, entries)));
  } catch (const RecordTakenMeanwhile&) {
    outcome.result = SaveResult::recordTaken;
    return;
  }
  storage::addHistory(game, entries, changes, "savePlayer");
  storage::saveChanges(lock, changes, "savePlayer");
}

// The lock for a save; a save a kill interrupted is finished first, and the outcome says so.
storage::LockedGame lockRecovering(const storage::GameDirectory& game, SaveOutcome& outcome) {
  storage::LockedGame locked = storage::lockForSaving(game, playerFiles);
  outcome.recovered = std::move(locked.recovered);
  return locked;
}

}  // namespace

// The record is written even when nothing changed. The changes are planned under the lock, on
// what the files hold once every other tool's save is done.
SaveOutcome saveActivePlayer(const storage::GameDirectory& game, NameList& list, int entryNumber,
                             const RecordVisit& visit, const storage::HistoryRun& run) {
  storage::LockedGame locked = storage::lockForSaving(game, playerFiles);
  SaveOutcome outcome = saveActivePlayer(locked.lock, list, entryNumber, visit, run);
  outcome.recovered = std::move(locked.recovered);
  return outcome;
}

SaveOutcome saveActivePlayer(const storage::GameLock& lock, NameList& list, int entryNumber,
                             const RecordVisit& visit, const storage::HistoryRun& run) {
  const storage::GameDirectory& game = lock.game();
  SaveOutcome outcome;
  NameListEdit edit;
  HistoryOfSave history{run, {}};
  if (visit.aliasChanged) {
    if (entryNumber >= 1 && static_cast<std::size_t>(entryNumber) <= list.entries.size())
      history.bbsName = list.entries[static_cast<std::size_t>(entryNumber - 1)].bbsName;
    edit = visit.edited.alias == deletedMarker
               ? removedEntry(game, list, entryNumber)
               : renamedEntry(game, list, entryNumber, visit.edited.alias);
  }
  outcome.entryGone = std::move(edit.gone);
  const bool listChanged = edit.change.has_value();
  saveMerged(lock, std::move(edit.change), visit, history, outcome);
  if (outcome.result == SaveResult::saved && listChanged) noteNameListWritten(list);
  return outcome;
}

// When the name list already holds the very line (left by an older reactivation whose record
// save failed), it is not added twice: reviving the record again completes that reactivation.
SaveOutcome saveRevivedPlayer(const storage::GameDirectory& game, const RecordVisit& visit,
                              const NameEntry& entry, const storage::HistoryRun& run) {
  SaveOutcome outcome;
  const storage::LockedGame locked = lockRecovering(game, outcome);
  SaveOutcome saved = saveRevivedPlayer(locked.lock, visit, entry, run);
  saved.recovered = std::move(outcome.recovered);
  return saved;
}

SaveOutcome saveRevivedPlayer(const storage::GameLock& lock, const RecordVisit& visit,
                              const NameEntry& entry, const storage::HistoryRun& run) {
  const storage::GameDirectory& game = lock.game();
  SaveOutcome outcome;
  std::optional<storage::FileChange> nameLine;
  // The list as it is now, another tool's saves included.
  if (!holdsEntry(loadNameList(game), entry)) nameLine = nameLineChange(game, entry);
  saveMerged(lock, std::move(nameLine), visit, HistoryOfSave{run, entry.bbsName}, outcome);
  return outcome;
}

RecordsSave saveRecords(const storage::GameLock& lock, std::span<const RecordVisit> visits,
                        const storage::HistoryRun& run) {
  const storage::GameDirectory& game = lock.game();
  RecordsSave outcome;
  outcome.conflicts.resize(visits.size());
  std::vector<storage::FileChange> changes;
  std::vector<storage::HistoryEntry> entries;
  const HistoryOfSave history{run, {}};
  for (std::size_t i = 0; i < visits.size(); ++i) {
    const RecordVisit& visit = visits[i];
    PlayerRecord edited = visit.edited;
    edited.statusString = packStatusString(visit.status);
    try {
      changes.push_back(recordChange(game, visit.number,
                                     mergedRecord(visit.loaded, edited, outcome.conflicts[i],
                                                  history, visit.number, entries)));
    } catch (const RecordTakenMeanwhile&) {
      outcome.result = SaveResult::recordTaken;
      outcome.taken = i;
      return outcome;
    }
  }
  storage::addHistory(game, entries, changes, "savePlayerRecords");
  storage::saveChanges(lock, changes, "savePlayerRecords");
  return outcome;
}

std::string recordTakenText(const RecordVisit& visit) {
  return "Record " + std::to_string(visit.number) + " no longer holds " + visit.loaded.alias +
         "; nothing was saved.";
}

std::string conflictText(const MergeConflict& conflict) {
  return std::string(playerFileName) + " changed " + std::string(conflict.field) + " to \"" +
         conflict.gameValue + "\" meanwhile; saved \"" + conflict.savedValue + "\".";
}

std::array<std::string, 2> entryGoneText(const NameEntry& entry) {
  return {"The game has changed the name list and " + entry.bbsName + " ~" + entry.alias +
              " is no longer in it;",
          std::string(nameListFileName) + " was left as the game wrote it."};
}

}  // namespace ordedit
