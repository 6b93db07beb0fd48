#include "editor_commands.h"

#include <array>
#include <string>

#include "console.h"
#include "key_commands.h"
#include "keyboard.h"
#include "level_file.h"
#include "list_rules.h"
#include "prompt.h"

namespace ordmon {

namespace {

// Asked by the level and quit commands: offers to save a changed list, then forgets the
// change whatever the answer.
void askToSaveChanges(OrdmonState& state) {
  if (!state.listChanged) return;
  console::printText("This File has changed.", console::endLine);
  if (console::lowerCased(console::askText("Do you wish to save changes (y/n)")) == "y")
    saveMonsterLevel(state);
  state.listChanged = false;
}

void askToAdd(OrdmonState& state) {
  MonsterList& list = state.monsters;
  if (listIsFull(list)) console::printText(listFullMessage, console::endLine);
  console::printText("", console::endLine);
  const std::string name = console::askText("What is the new monsters name (enter to cancel)");
  if (!addMonster(list, name)) state.listChanged = true;
}

void askToDelete(OrdmonState& state) {
  MonsterList& list = state.monsters;
  if (holdsLastMonster(list)) console::printText(lastMonsterMessage, console::endLine);
  console::printText("", console::endLine);
  const float number =
      console::askNumber("What is the number of the monster to delete (0 to cancel)");
  if (!deleteMonster(list, number)) state.listChanged = true;
}

// The name is asked only for a number that picks an entry.
void askToEdit(OrdmonState& state) {
  MonsterList& list = state.monsters;
  console::printText("", console::endLine);
  const float number =
      console::askNumber("What is the number of the monster to edit (0 to cancel)");
  if (!chosenEntry(number, list.monsterCount)) return;
  const std::string name = console::askText("What is the name of the monster");
  if (!renameMonster(list, number, name)) state.listChanged = true;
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

constexpr std::array<console::KeyCommand<OrdmonState>, 7> commands{{
    {"a", askToAdd},
    {"d", askToDelete},
    {"e", askToEdit},
    {"s", saveLevel},
    {">", nextLevel},
    {"<", previousLevel},
    {"q", quitEditor},
}};
static_assert(console::eachKeyOnce(commands),
              "a key stands twice in the table of ORDMON's editor commands");

}  // namespace

void carryOutCommand(OrdmonState& state, const std::string& key) {
  if (const auto* command = console::commandFor(commands, console::lowerCased(key)))
    command->run(state);
}

}  // namespace ordmon
