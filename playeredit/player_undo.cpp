/*
 * Puts old values from the change history back into one player record. RecordUndo loads the record
 * into a visit, take() changes that visit in memory for one entry at a time, and save() sends the
 * result through the ordinary player save. Entries must be taken newest first, because each is
 * checked against the value that the ones before it left.
 */
#include "player_undo.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fatal_error.h"
#include "namelist.h"
#include "ordedit.h"
#include "player_file.h"
#include "player_set.h"
#include "record_scan.h"
#include "record_visit.h"
#include "save_player.h"
#include "utf8.h"

namespace ordedit {

namespace {

const std::string where = "undo";

// The value of export column `field` in the visit as the operator has it (CP437), or nothing
// for a name that is no column.
std::optional<std::string> valueIn(const RecordVisit& visit, std::string_view field) {
  // The status string is packed from visit.status and not read from edited.statusString, since
  // status values put back go to visit.status and the edited string is stale until the save packs
  // it.
  for (const RecordField& column : recordFields)
    if (column.name == field)
      return column.member == &PlayerRecord::statusString ? packStatusString(visit.status)
                                                          : visit.edited.*column.member;
  for (const StatusSubField& subField : statusSubFields)
    if (subField.name == field) return visit.status.*subField.member;
  if (field == storedAliveColumn) return visit.status.storedAliveCharacter;
  return std::nullopt;
}

// Writes to the place valueIn reads, so that the next older entry is checked against this value.
// An unknown field changes nothing here; take() refuses it before the call.
void putValue(RecordVisit& visit, std::string_view field, const std::string& value) {
  for (const RecordField& column : recordFields)
    if (column.name == field) {
      if (column.member == &PlayerRecord::statusString)
        visit.status = unpackStatusString(value);
      else
        visit.edited.*column.member = value;
      return;
    }
  for (const StatusSubField& subField : statusSubFields)
    if (subField.name == field) visit.status.*subField.member = value;
  if (field == storedAliveColumn) visit.status.storedAliveCharacter = value;
}

std::string shortId(const storage::HistoryEntry& entry) {
  return entry.id.substr(0, storage::shownIdLength);
}

// The undo of one record's entries, newest first, on the record as players.dat holds it now.
class RecordUndo {
 public:
  RecordUndo(const cli::SubcommandRun& run, long number) : run_(run) {
    RecordReader reader(run.game, RecordReader::Missing::refused, where);
    const auto bytes = reader.recordAt(static_cast<std::size_t>(number - 1));
    if (!bytes)
      throw base::FatalError(
          "record " + std::to_string(number) + " is no longer in " + run.game.path(playerFileName),
          where);
    // The bytes are copied while the reader still holds their window, as the visit outlives the
    // reader.
    visit_ = visitOf(FoundRecord{number, playerFromRecord(*bytes), std::string(*bytes)});
    reader.finish();
  }

  // For A -> B and then B -> C, with C in the record, the newer entry finds C and puts B back,
  // then the older finds B and puts A back. With D in the record both are conflicts and D stays,
  // while --force gives B and then A.
  void take(const storage::HistoryEntry& entry) {
    const auto now = valueIn(visit_, entry.field);
    // The history's texts are UTF-8 and the record's CP437. A value the entry lacks counts as
    // empty, but one that cannot be converted stops the undo.
    const auto old = text::cp437FromUtf8(entry.oldValue.value_or(""));
    const auto made = text::cp437FromUtf8(entry.newValue.value_or(""));
    if (!now || !old || !made)
      throw base::FatalError(shortId(entry) + ": " + cli::shownText(entry.field) +
                                 " is no field that undo can put back",
                             where);
    const std::string change = "record " + std::to_string(visit_.number) + " " +
                               std::string(entry.field) + " " + quoted(*now) + " -> " +
                               quoted(*old);
    if (*now != *made && !run_.choice.force) {
      run_.note(shortId(entry) + ": record " + std::to_string(visit_.number) + " " + entry.field +
                " is " + quoted(*now) + " now, not " + quoted(*made) +
                ": left as it is (--force puts " + quoted(*old) + " back)");
      ++conflicts_;
      return;
    }
    // Used only to write a new name-list line for a revived player. When several alias entries are
    // taken, the oldest sets it, as it also sets the alias.
    if (entry.field == "alias") bbsName_ = text::cp437FromUtf8(entry.bbsName).value_or("");
    putValue(visit_, entry.field, *old);
    lines_.push_back(shortId(entry) + ": " + change);
  }

  int conflicts() const { return conflicts_; }
  bool changes() const { return !lines_.empty(); }
  const std::vector<std::string>& lines() const { return lines_; }

  // Saves the record (and its name-list line, for an alias put back) under the lock.
  bool save(const storage::GameLock& lock, const storage::HistoryRun& history) {
    // Only the first and last alias count: undoing A -> B and B -> A ends at A again, and the name
    // list is left alone.
    const std::string& was = visit_.loaded.alias;
    const std::string& now = visit_.edited.alias;
    visit_.aliasChanged = was != now;
    if (visit_.aliasChanged && now != deletedMarker) refuseTakenAlias(now);
    NameList list = loadNameList(lock.game());
    SaveOutcome outcome;
    // A deleted player has no name-list line to rename, so one is built from the history's name.
    if (visit_.aliasChanged && was == deletedMarker) {
      outcome = saveRevivedPlayer(lock, visit_, NameEntry{bbsName_, now}, history);
    } else {
      const int entry = visit_.aliasChanged ? nameEntryOf(list, was) : 0;
      if (visit_.aliasChanged && entry == 0)
        throw base::FatalError("No entry of " + lock.game().path(nameListFileName) +
                                   " has the alias " + text::utf8FromCp437(was),
                               where);
      outcome = saveActivePlayer(lock, list, entry, visit_, history);
    }
    for (const std::string& line : saveOutcomeLines(outcome, visit_)) run_.note(line);
    // False when the record's alias changed after the constructor read it; nothing is written
    // then.
    return outcome.result == SaveResult::saved;
  }

 private:
  static std::string quoted(const std::string& cp437) {
    return cli::shownText(text::utf8FromCp437(cp437));
  }

  void refuseTakenAlias(const std::string& alias) const {
    const auto holder = findRecord(run_.game, alias);
    if (holder && holder->number != visit_.number)
      throw base::FatalError("record " + std::to_string(visit_.number) + ": record " +
                                 std::to_string(holder->number) + " has the alias " +
                                 text::utf8FromCp437(alias) + " now; nothing was saved",
                             where);
  }

  const cli::SubcommandRun& run_;
  RecordVisit visit_;
  std::string bbsName_;
  std::vector<std::string> lines_;
  int conflicts_ = 0;
};

long recordOf(const storage::HistoryEntry& entry) {
  return entry.record;
}

bool aboutAlias(const storage::HistoryEntry& entry, std::string_view alias) {
  const auto same = [alias](const std::string& other) {
    return std::ranges::equal(other, alias, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  };
  // Either alias will do: a rename from Bob to Rob is found by bob and by ROB.
  return same(entry.aliasBefore) || same(entry.aliasAfter);
}

std::string playerChange(const storage::HistoryEntry& entry) {
  return cli::unquoted(entry.aliasBefore) + " " + cli::unquoted(entry.field) + " " +
         cli::shownText(entry.oldValue.value_or("")) + " -> " +
         cli::shownText(entry.newValue.value_or(""));
}

}  // namespace

// The extern declaration in the header gives this const external linkage; without it the object
// would be local to this file.
const cli::HistoryLog playerLog{"ALIAS", aboutAlias, playerChange};

int runUndo(const cli::SubcommandRun& run) {
  return cli::runUndoOf<RecordUndo>(run, recordOf, backUpPlayerFilesBeforeSave);
}

}  // namespace ordedit
