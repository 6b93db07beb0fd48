/*
 * Turns the differences between two states of a level into history entries, one for each changed
 * number. A save's lists go straight to levelEntries; a restore's file changes are first read into
 * lists, then take the same path.
 */
#include "monster_history.h"

#include "level_file.h"
#include "monster_changes.h"
#include "utf8.h"

namespace ordmon {

namespace {

std::optional<std::string> utf8Of(std::optional<std::string_view> cp437) {
  // No name stays no value, so a monster added or removed is told apart from one with an empty
  // name.
  if (!cp437) return std::nullopt;
  return text::utf8FromCp437(*cp437);
}

}  // namespace

std::vector<storage::HistoryEntry> levelEntries(const storage::HistoryRun& run, int level,
                                                const MonsterList& before,
                                                const MonsterList& after) {
  std::vector<storage::HistoryEntry> entries;
  for (const MonsterChange& change : monsterChanges(before, after)) {
    storage::HistoryEntry entry;
    // Each entry gets its own id, while all of them carry the same run.
    entry.id = storage::newHistoryId();
    entry.run = run;
    entry.level = level;
    entry.number = change.number;
    entry.field = "name";
    entry.oldValue = utf8Of(change.before);
    entry.newValue = utf8Of(change.after);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<storage::HistoryEntry> restoredLevelEntries(
    const storage::HistoryRun& run, const std::vector<storage::FileChange>& changes) {
  std::vector<storage::HistoryEntry> entries;
  for (int level = 1; level <= levelCount; ++level)
    for (const storage::FileChange& change : changes) {
      // Going through the levels outside and the changes inside puts the entries in level order,
      // whatever the order of the changes, and passes over files that are no level's.
      if (change.name != levelFileName(level)) continue;
      const MonsterList before = listIn(change.before, change.name).value_or(MonsterList{});
      const MonsterList after = listIn(change.after, change.name).value_or(MonsterList{});
      for (storage::HistoryEntry& entry : levelEntries(run, level, before, after))
        entries.push_back(std::move(entry));
    }
  return entries;
}

}  // namespace ordmon
