#include "level_file.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "files.h"
#include "items.h"
#include "numbers.h"
#include "save_changes.h"

namespace ordmon {

namespace {

constexpr std::string_view lineEnd = "\r\n";

int namesToRead(float count, const std::string& fileName) {
  const auto names = namesForCount(count);
  if (!names)
    throw console::FatalError("Too many monsters in " + fileName,
                              console::locationOf("loadMonsterLevel", fileName));
  return *names;
}

}  // namespace

std::optional<int> namesForCount(float count) {
  if (!(count <= static_cast<float>(maxMonsters))) return std::nullopt;
  return count < 0 ? 0 : static_cast<int>(std::floor(count));  // no cast of a huge negative
}

std::string levelText(int level) {
  std::string text = console::numberText(static_cast<float>(level));
  std::erase(text, ' ');
  return text;
}

std::string levelFileNameFor(const std::string& gameDirectory, int level) {
  return gameDirectory + "monsters." + levelText(level);
}

void loadMonsterLevel(OrdmonState& state, int level) {
  const std::string fileName = levelFileNameFor(state.gameDirectory, level);
  console::TextFile file = console::openTextFile(fileName);
  const int count = namesToRead(console::readNumberItem(file), fileName);
  MonsterList loaded;
  for (int entry = 1; entry <= count; ++entry)
    loaded.names[entry - 1] = console::readTextItem(file);
  loaded.monsterCount = count;
  state.levelFileName = fileName;
  state.monsters = std::move(loaded);
}

void saveMonsterLevel(const OrdmonState& state) {
  const MonsterList& list = state.monsters;
  std::string bytes = console::numberText(static_cast<float>(list.monsterCount));
  bytes += ' ';
  bytes += lineEnd;
  for (int entry = 1; entry <= list.monsterCount; ++entry) {
    bytes += console::fileItem(list.names[entry - 1]);
    bytes += lineEnd;
  }
  constexpr const char* where = "saveMonsterLevel";
  console::saveChanges(state.gameDirectory,
                       {console::wholeFileChange(state.levelFileName, std::move(bytes), where)},
                       where);
}

}  // namespace ordmon
