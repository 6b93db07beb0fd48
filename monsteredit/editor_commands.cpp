#include "editor_commands.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "console.h"
#include "keyboard.h"
#include "level_file.h"
#include "prompt.h"

namespace ordmon {

namespace {

constexpr std::size_t maxEditedNameLength = 15;

// The entry a typed number picks: 0 < n <= monsterCount, then rounded to the nearest whole
// number with halves to the even one. A number that rounds to 0 picks nothing.
std::optional<int> chosenEntry(float number, int monsterCount) {
  if (!(number > 0 && number <= static_cast<float>(monsterCount))) return std::nullopt;
  const int entry = static_cast<int>(std::nearbyint(number));
  if (entry < 1) return std::nullopt;
  return entry;
}

// Asked by the level and quit commands: offers to save a changed list, then forgets the
// change whatever the answer.
void askToSaveChanges(OrdmonState& state) {
  if (!state.listChanged) return;
  console::printText("This File has changed.", console::endLine);
  if (console::lowerCased(console::askText("Do you wish to save changes (y/n)")) == "y")
    saveMonsterLevel(state);
  state.listChanged = false;
}

void addMonster(OrdmonState& state) {
  MonsterList& list = state.monsters;
  const bool full = list.monsterCount + 1 > maxMonsters;
  if (full) console::printText("Can't have that many monsters, yet.", console::endLine);
  console::printText("", console::endLine);
  const std::string name = console::askText("What is the new monsters name (enter to cancel)");
  if (full || name.empty()) return;
  list.names[list.monsterCount] = name;
  ++list.monsterCount;
  state.listChanged = true;
}

// The last name takes the deleted one's place; the deleted name stays just above the count.
void deleteMonster(OrdmonState& state) {
  MonsterList& list = state.monsters;
  const bool tooFew = list.monsterCount - 1 < 1;
  if (tooFew) console::printText("Must have at least one monster in the file.", console::endLine);
  console::printText("", console::endLine);
  const float number =
      console::askNumber("What is the number of the monster to delete (0 to cancel)");
  const auto entry = chosenEntry(number, list.monsterCount);
  if (tooFew || !entry) return;
  std::swap(list.names[*entry - 1], list.names[list.monsterCount - 1]);
  --list.monsterCount;
  state.listChanged = true;
}

void editMonster(OrdmonState& state) {
  MonsterList& list = state.monsters;
  console::printText("", console::endLine);
  const float number =
      console::askNumber("What is the number of the monster to edit (0 to cancel)");
  const auto entry = chosenEntry(number, list.monsterCount);
  if (!entry) return;
  const std::string name = console::askText("What is the name of the monster");
  if (name.empty() || name.size() > maxEditedNameLength) return;
  list.names[*entry - 1] = name;
  state.listChanged = true;
}

void saveLevel(OrdmonState& state) {
  saveMonsterLevel(state);
}

// The new level is loaded at the start of the next cycle.
void nextLevel(OrdmonState& state) {
  askToSaveChanges(state);
  state.currentLevel = state.currentLevel < levelCount ? state.currentLevel + 1 : 1;
}

void previousLevel(OrdmonState& state) {
  askToSaveChanges(state);
  state.currentLevel = state.currentLevel > 1 ? state.currentLevel - 1 : levelCount;
}

// The program loop ends after the cycle.
void quitEditor(OrdmonState& state) {
  askToSaveChanges(state);
}

struct Command {
  char key;
  void (*carryOut)(OrdmonState&);
};

constexpr std::array<Command, 7> commands{{
    {'a', addMonster},
    {'d', deleteMonster},
    {'e', editMonster},
    {'s', saveLevel},
    {'>', nextLevel},
    {'<', previousLevel},
    {'q', quitEditor},
}};

}  // namespace

char commandLetter(const std::string& key) {
  return key.size() == 1 ? console::lowerCased(key[0]) : '\0';
}

void carryOutCommand(OrdmonState& state, const std::string& key) {
  const char letter = commandLetter(key);
  for (const Command& command : commands) {
    if (command.key == letter) {
      command.carryOut(state);
      return;
    }
  }
}

}  // namespace ordmon
