#include "edit_screen.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "field_prompts.h"
#include "keyboard.h"
#include "player_file.h"
#include "player_screen.h"
#include "prompt.h"
#include "record_visit.h"
#include "save_player.h"
#include "show_save.h"

namespace ordedit {

namespace {

// One visit of the edit screen: the player's record on it, and whether the operator has left.
struct ActiveScreen {
  EditorState& state;
  RecordVisit visit;
  bool left = false;
};

// A name-list entry whose record is not in players.dat: nothing to show, nothing to save.
void reportMissingRecord(const std::string& alias) {
  console::printText("No player record found for " + alias, console::endLine);
  console::printText("Press any key.", console::endLine);
  console::waitKey();
}

// The record keeps its place in players.dat; saving takes the player off the name list.
void markDeleted(ActiveScreen& screen) {
  screen.visit.edited.alias = deletedMarker;
  screen.visit.aliasChanged = true;
}

// A record the game gave to another player meanwhile is not written, and the name list in
// memory, which may show a rename or removal that was not written either, is read again
// before the list is next shown.
void saveVisit(EditorState& state, const RecordVisit& visit) {
  const SaveOutcome outcome =
      saveActivePlayer(state.game, state.nameList, state.selectedEntry, visit,
                       storage::historyRunNow(playerFiles.program, "screen"));
  if (outcome.result == SaveResult::recordTaken) state.nameListStale = true;
  showSaveOutcome(outcome, visit);
}

void quitEditing(ActiveScreen& screen) {
  const std::string answer = console::askText("Save changes (y/n)");
  if (answer == "Y" || answer == "y") saveVisit(screen.state, screen.visit);
  console::clearScreen();
  screen.left = true;
}

// The screen's own keys, beside the field commands.
constexpr std::array<console::KeyCommand<ActiveScreen>, 2> activeCommands{{
    {"j", markDeleted},
    {"q", quitEditing},
}};
static_assert(console::eachKeyOnce(activeCommands),
              "a key stands twice in the edit screen's table");
static_assert(noFieldCommandKeys(activeCommands),
              "a key of the edit screen's own table is also a field command's key");

}  // namespace

void editPlayer(EditorState& state, const std::string& alias, const std::string& bbsName) {
  std::optional<FoundRecord> found = findRecord(state.game, alias);
  if (!found) {
    reportMissingRecord(alias);
    return;
  }
  ActiveScreen screen{state, visitOf(std::move(*found))};
  while (!screen.left) {
    drawPlayerScreen(activePlayerScreen, bbsName, screen.visit.edited, screen.visit.status);
    const auto choice = readCommand(activeCommands);
    if (choice.field)
      runFieldCommand(*choice.field, state.game, screen.visit);
    else
      choice.own->run(screen);
  }
}

}  // namespace ordedit
