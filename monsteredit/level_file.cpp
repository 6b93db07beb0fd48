/*
 * Level files are turned into lists and back, and lists are saved without losing what another tool
 * wrote in between. A loaded level keeps the file's bytes, and `levelChange` compares them with
 * the file at saving time to choose between the list as given, a merge and overwriting an
 * unreadable file. Both the single save and the save of several levels plan their changes through
 * it, then add the history, then write everything in one call. The single save hands errors back
 * in its outcome, while `saveLevels` lets them through to its caller.
 */
#include "level_file.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "files.h"
#include "items.h"
#include "list_rules.h"
#include "monster_history.h"
#include "numbers.h"
#include "save_changes.h"

namespace ordmon {

namespace {

constexpr std::string_view lineEnd = "\r\n";
// The operations that the reports of a file error name.
constexpr const char* loading = "loadMonsterLevel";
constexpr const char* saving = "saveMonsterLevel";

// The count is checked before any name is read, so that the reading loop cannot run past the
// list's `maxMonsters` places.
int namesToRead(float count, const std::string& fileName) {
  const auto names = namesForCount(count);
  if (!names)
    throw base::FatalError("Too many monsters in " + fileName, base::locationOf(loading, fileName));
  return *names;
}

// The count and the names of a level file.
MonsterList namesOf(text::TextFile& file) {
  const int count = namesToRead(text::readNumberItem(file), file.path);
  MonsterList list;
  for (int entry = 1; entry <= count; ++entry) list.names[entry - 1] = text::readTextItem(file);
  list.monsterCount = count;
  return list;
}

// Writes the layout that `namesOf` reads back. Only names up to the count are written, so a
// deleted name still lying above the count does not reach the file.
std::string levelBytes(const MonsterList& list) {
  std::string bytes = text::numberText(static_cast<float>(list.monsterCount));
  bytes += ' ';
  bytes += lineEnd;
  for (int entry = 1; entry <= list.monsterCount; ++entry) {
    bytes += text::fileItem(list.names[entry - 1]);
    bytes += lineEnd;
  }
  return bytes;
}

// The changes that made `list` from the loaded one, made to the list another tool saved.
MonsterList keepTheirChanges(const LoadedLevel& loaded, const MonsterList& list,
                             const MonsterList& theirs, const std::string& shown) {
  const auto merged = mergedLists(loaded.names, list, theirs);
  if (!merged)
    throw base::FatalError("Not saved: " + std::string(levelFileName(loaded.level)) +
                               " changed since it was loaded, and with your changes it would "
                               "hold more than " +
                               std::to_string(maxMonsters) + " names",
                           base::locationOf(saving, shown));
  return *merged;
}

}  // namespace

// Bytes that do not read as a level are an expected answer here, not a failure: the error ends in
// an empty result, and `levelChange` then saves over the file.
std::optional<MonsterList> listIn(const std::string& bytes, const std::string& shown) {
  try {
    text::TextFile file = text::textFileOf(shown, bytes);
    return namesOf(file);
  } catch (const base::FatalError&) {
    return std::nullopt;
  }
}

std::optional<int> namesForCount(float count) {
  // Written as a negated comparison so that a NaN, for which every comparison is false, is turned
  // away along with counts that are too high.
  if (!(count <= static_cast<float>(maxMonsters))) return std::nullopt;
  // 2.7 gives 2, and -0.5 gives 0.
  return count < 0 ? 0 : static_cast<int>(std::floor(count));  // no cast of a huge negative
}

std::string levelText(int level) {
  std::string text = text::numberText(static_cast<float>(level));
  std::erase(text, ' ');
  return text;
}

std::string_view levelFileName(int level) {
  // The level must be 1 to `levelCount`; 0, which marks a level not loaded, would index outside
  // the table.
  return levelFileNames[static_cast<std::size_t>(level - 1)];
}

text::Verdict<int> levelNamed(std::string_view text) {
  // Comparing with the written form of each level, instead of parsing the text, is what keeps
  // other spellings of a number out.
  for (int level = 1; level <= levelCount; ++level)
    if (text == levelText(level)) return text::Verdict<int>::accept(level);
  return text::Verdict<int>::refuse("No level " + std::string(text) + " (1 to " +
                                    std::to_string(levelCount) + ")");
}

LoadedLevel loadLevel(const storage::GameDirectory& game, int level) {
  const std::string_view name = levelFileName(level);
  LoadedLevel loaded;
  // The bytes are kept exactly as read, since a later save compares them whole to see whether the
  // file has changed.
  loaded.bytes = storage::readDataFile(game, name, "openTextFile");
  text::TextFile file = text::textFileOf(game.path(name), loaded.bytes);
  loaded.names = namesOf(file);
  loaded.level = level;
  return loaded;
}

namespace {

// The change that saves `list` into the level of `loaded`, planned on the file as it is now:
// the list merged with another tool's save (kept in `toSave`), which `kind` then says. Its
// history entries, from the list the file holds now to the one saved, go to `entries`.
storage::FileChange levelChange(const storage::GameDirectory& game, const LoadedLevel& loaded,
                                MonsterList& toSave, SaveKind& kind, const storage::HistoryRun& run,
                                std::vector<storage::HistoryEntry>& entries) {
  const std::string_view name = levelFileName(loaded.level);
  // Planned with empty contents first, because what to write depends on `change.before`, the file
  // as it is now; `after` is filled in below.
  storage::FileChange change = storage::wholeFileChange(game, name, {}, saving);
  MonsterList now = loaded.names;
  if (change.before != loaded.bytes) {
    const std::string shown = game.path(name);
    if (const auto theirs = listIn(change.before, shown)) {
      // The merge needs the list as the caller gave it, so `toSave` is overwritten only with its
      // result. When the merge does not fit, the error leaves before `kind` is set, and the save
      // still counts as `asGiven`.
      toSave = keepTheirChanges(loaded, toSave, *theirs, shown);
      kind = SaveKind::merged;
      now = *theirs;
    } else {
      kind = SaveKind::overUnreadable;
      // No names can be taken from an unreadable file, so the history entries start from a default
      // list.
      now = {};
    }
  }
  change.after = levelBytes(toSave);
  // Compared with `now`, not with the loaded list, so that another tool's changes are not entered
  // as this run's.
  for (storage::HistoryEntry& entry : levelEntries(run, loaded.level, now, toSave))
    entries.push_back(std::move(entry));
  return change;
}

}  // namespace

LevelSave saveLevel(const storage::GameLock& lock, const LoadedLevel& loaded,
                    const MonsterList& list, const storage::HistoryRun& run) {
  LevelSave outcome;
  // `levelChange` sets `outcome.kind` directly, so a kind found before a later step fails is still
  // in the outcome returned with the failure.
  try {
    MonsterList toSave = list;
    std::vector<storage::HistoryEntry> entries;
    std::vector<storage::FileChange> changes{
        levelChange(lock.game(), loaded, toSave, outcome.kind, run, entries)};
    // The history has to be added before `saveChanges`, which writes the level and its history
    // together.
    storage::addHistory(lock.game(), entries, changes, saving);
    storage::saveChanges(lock, changes, saving);
    // Filled only after the write succeeded. The bytes just written become the loaded bytes, so
    // the next save from this outcome does not take its own work for another tool's.
    outcome.saved = {loaded.level, std::move(toSave), std::move(changes.front().after)};
  } catch (const base::FatalError& error) {
    outcome.failure = error;
  }
  return outcome;
}

std::vector<SaveKind> saveLevels(const storage::GameLock& lock, std::span<const LevelEdit> edits,
                                 const storage::HistoryRun& run) {
  // Sized in advance, so that `levelChange` can set each level's kind in place and the results
  // keep the order of `edits`.
  std::vector<SaveKind> kinds(edits.size(), SaveKind::asGiven);
  std::vector<storage::FileChange> changes;
  std::vector<storage::HistoryEntry> entries;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    MonsterList toSave = edits[i].list;
    changes.push_back(levelChange(lock.game(), edits[i].loaded, toSave, kinds[i], run, entries));
  }
  storage::addHistory(lock.game(), entries, changes, saving);
  // One call for all levels: an error while any of them is planned leaves before anything is
  // written.
  storage::saveChanges(lock, changes, saving);
  return kinds;
}

LevelSave saveLevel(const storage::GameDirectory& game, const LoadedLevel& loaded,
                    const MonsterList& list, const storage::HistoryRun& run) {
  // Declared outside the `try` because the lock taken there has to last until the save below is
  // done.
  std::optional<storage::LockedGame> locked;
  try {
    locked.emplace(storage::lockForSaving(game, monsterFiles));
  } catch (const base::FatalError& error) {
    LevelSave outcome;
    outcome.failure = error;
    return outcome;
  }
  LevelSave outcome = saveLevel(locked->lock, loaded, list, run);
  // Set after the save, whose fresh outcome knows nothing of the recovery; the lines are passed on
  // even when the save itself failed.
  outcome.recovered = std::move(locked->recovered);
  return outcome;
}

std::optional<std::string> saveNote(int level, SaveKind kind, const SaveWords& words) {
  const std::string changed =
      std::string(levelFileName(level)) + " changed since it was " + std::string(words.taken);
  switch (kind) {
    case SaveKind::asGiven:
      break;
    case SaveKind::merged:
      return changed + ": " + std::string(words.whose) + " changes were made to it as it is now.";
    case SaveKind::overUnreadable:
      return changed + " and no longer reads as a level: saved " + std::string(words.given) + ".";
  }
  return std::nullopt;
}

}  // namespace ordmon
