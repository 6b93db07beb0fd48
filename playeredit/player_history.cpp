/*
 * Turns the bytes of a record before and after a save into history entries, one for each field
 * that differs. A restore's change holds a whole player file, so its old and new contents are
 * first cut into records, and each pair goes through the same comparison as a single record's
 * save.
 */
#include "player_history.h"

#include <algorithm>
#include <string>

#include "player_file.h"
#include "record_changes.h"
#include "utf8.h"

namespace ordedit {

std::vector<storage::HistoryEntry> recordEntries(const storage::HistoryRun& run, long number,
                                                 std::string_view before, std::string_view after,
                                                 std::string_view bbsName) {
  std::vector<storage::HistoryEntry> entries;
  // A restore passes its unchanged records through here too, so equal bytes return before either
  // side is loaded.
  if (before == after) return entries;
  LoadedRecord old;
  LoadedRecord now;
  old.load(before);
  now.load(after);
  for (const FieldChange& change : fieldChanges(old, now)) {
    storage::HistoryEntry entry;
    entry.id = storage::newHistoryId();
    entry.run = run;
    entry.record = number;
    entry.aliasBefore = text::utf8FromCp437(old.player.alias);
    entry.aliasAfter = text::utf8FromCp437(now.player.alias);
    if (change.field == "alias") entry.bbsName = text::utf8FromCp437(bbsName);
    entry.field = change.field;
    entry.oldValue = text::utf8FromCp437(change.before);
    entry.newValue = text::utf8FromCp437(change.after);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<storage::HistoryEntry> restoredPlayerEntries(
    const storage::HistoryRun& run, const std::vector<storage::FileChange>& changes) {
  std::vector<storage::HistoryEntry> entries;
  const auto records = std::ranges::find(changes, playerFileName, &storage::FileChange::name);
  if (records == changes.end()) return entries;
  const std::string_view before = records->before;
  const std::string_view after = records->after;
  const std::string blank(recordSize, ' ');
  // A record that does not fit whole into its file, a partial one at the end included, reads as
  // blank.
  const auto recordIn = [&blank](std::string_view file, std::size_t at) {
    return at + recordSize <= file.size() ? file.substr(at, recordSize) : std::string_view(blank);
  };
  // Runs to the end of the longer side: with 480 bytes before and 720 after, the pass at 480
  // compares a blank with the new record, as number 3. The limit is tested between records, so one
  // record's entries are not split.
  for (std::size_t at = 0; at + recordSize <= std::max(before.size(), after.size()) &&
                           entries.size() < storage::mostEntriesPerSave;
       at += recordSize)
    for (storage::HistoryEntry& entry :
         recordEntries(run, static_cast<long>(at / recordSize) + 1, recordIn(before, at),
                       recordIn(after, at), {}))
      entries.push_back(std::move(entry));
  return entries;
}

}  // namespace ordedit
