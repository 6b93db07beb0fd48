#include "level_file.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "console.h"
#include "files.h"
#include "items.h"
#include "list_rules.h"
#include "numbers.h"
#include "save_changes.h"
#include "wrap.h"

namespace ordmon {

namespace {

constexpr std::string_view lineEnd = "\r\n";

int namesToRead(float count, const std::string& fileName) {
  const auto names = namesForCount(count);
  if (!names)
    throw base::FatalError("Too many monsters in " + fileName,
                           base::locationOf("loadMonsterLevel", fileName));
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

// The level file holds `now`, no longer what was loaded: the operator's changes to the loaded
// list are made to the list it holds now instead.
void keepTheirChanges(OrdmonState& state, const std::string& now) {
  const std::string shown = state.game.path(state.levelFileName);
  MonsterList theirs;
  try {
    text::TextFile file = text::textFileOf(shown, now);
    theirs = namesOf(file);
  } catch (const base::FatalError&) {
    console::printWrapped(std::string(state.levelFileName) +
                          " changed since it was loaded and no longer reads as a level: saved as "
                          "on the screen.");
    return;
  }
  if (const auto merged = mergedLists(state.loadedMonsters, state.monsters, theirs)) {
    state.monsters = *merged;
    console::printWrapped(std::string(state.levelFileName) +
                          " changed since it was loaded: your changes were made to it as it is "
                          "now.");
    return;
  }
  throw base::FatalError("Not saved: " + std::string(state.levelFileName) +
                             " changed since it was loaded, and with your changes it would "
                             "hold more than " +
                             std::to_string(maxMonsters) + " names",
                         base::locationOf("saveMonsterLevel", shown));
}

}  // namespace

std::optional<int> namesForCount(float count) {
  if (!(count <= static_cast<float>(maxMonsters))) return std::nullopt;
  return count < 0 ? 0 : static_cast<int>(std::floor(count));  // no cast of a huge negative
}

std::string levelText(int level) {
  std::string text = text::numberText(static_cast<float>(level));
  std::erase(text, ' ');
  return text;
}

std::string_view levelFileName(int level) {
  return levelFileNames[static_cast<std::size_t>(level - 1)];
}

void loadMonsterLevel(OrdmonState& state, int level) {
  const std::string_view name = levelFileName(level);
  const std::string path = state.game.path(name);
  std::string bytes = storage::readDataFile(state.game, name, "openTextFile");
  text::TextFile file = text::textFileOf(path, bytes);
  MonsterList loaded = namesOf(file);
  state.levelFileName = name;
  state.monsters = loaded;
  state.loadedMonsters = std::move(loaded);
  state.loadedBytes = std::move(bytes);
}

bool saveMonsterLevel(OrdmonState& state, const storage::GameLock& lock) {
  constexpr const char* where = "saveMonsterLevel";
  const storage::GameDirectory& game = state.game;
  storage::FileChange change = storage::wholeFileChange(game, state.levelFileName, {}, where);
  const bool changedSince = change.before != state.loadedBytes;
  if (changedSince) keepTheirChanges(state, change.before);
  change.after = levelBytes(state.monsters);
  storage::saveChanges(lock, {change}, where);
  state.loadedMonsters = state.monsters;
  state.loadedBytes = change.after;
  return changedSince;
}

bool saveMonsterLevel(OrdmonState& state) {
  const storage::LockedGame locked = storage::lockForSaving(state.game, monsterFiles);
  console::showLines(locked.recovered, false);
  return saveMonsterLevel(state, locked.lock);
}

}  // namespace ordmon
