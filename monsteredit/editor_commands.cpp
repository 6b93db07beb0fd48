#include "editor_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "key_commands.h"
#include "keyboard.h"
#include "level_file.h"
#include "list_rules.h"
#include "prompt.h"

namespace ordmon {

namespace {

// Saves the list on the screen into the level last loaded; the list saved (merged with
// another tool's save, it may be) is then both the list on the screen and the one loaded.
// A failure stops the program, after what the save found is shown.
void saveShownLevel(OrdmonState& state) {
  LevelSave outcome = saveLevel(state.game, state.loaded, state.monsters,
                                storage::historyRunNow(monsterFiles.program, "screen"));
  console::showLines(outcome.recovered, false);
  const auto note =
      saveNote(state.loaded.level, outcome.kind, {"loaded", "your", "as on the screen"});
  if (note) console::printWrapped(*note);
  if (outcome.failure) throw *outcome.failure;
  state.loaded = std::move(outcome.saved);
  state.monsters = state.loaded.names;
  // The next screen would be drawn over the note at once: it waits for a key first.
  if (note) {
    console::printText("Press any key", console::stayOnLine);
    console::waitKey();
  }
}

// Asked by the level and quit commands: offers to save a changed list, then forgets the
// change whatever the answer.
void askToSaveChanges(OrdmonState& state) {
  if (!state.listChanged) return;
  console::printText("This File has changed.", console::endLine);
  if (console::lowerCased(console::askText("Do you wish to save changes (y/n)")) == "y")
    saveShownLevel(state);
  state.listChanged = false;
}

// The list a rule gave becomes the list on the screen. A refused change leaves it as it was,
// and its reason unsaid: the screen's questions say only the two above their prompts.
void takeChange(OrdmonState& state, ListVerdict verdict) {
  if (!verdict.accepted()) return;
  state.monsters = std::move(verdict.stored);
  state.listChanged = true;
}

void askToAdd(OrdmonState& state) {
  if (listIsFull(state.monsters)) console::printText(listFullMessage, console::endLine);
  console::printText("", console::endLine);
  const std::string name = console::askText("What is the new monsters name (enter to cancel)");
  takeChange(state, addMonster(state.monsters, name));
}

void askToDelete(OrdmonState& state) {
  if (holdsLastMonster(state.monsters)) console::printText(lastMonsterMessage, console::endLine);
  console::printText("", console::endLine);
  const float number =
      console::askNumber("What is the number of the monster to delete (0 to cancel)");
  takeChange(state, deleteMonster(state.monsters, number));
}

// The name is asked only for a number that picks an entry.
void askToEdit(OrdmonState& state) {
  console::printText("", console::endLine);
  const float number =
      console::askNumber("What is the number of the monster to edit (0 to cancel)");
  if (!chosenEntry(number, state.monsters.monsterCount)) return;
  const std::string name = console::askText("What is the name of the monster");
  takeChange(state, renameMonster(state.monsters, number, name));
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
    {"s", saveShownLevel},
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
