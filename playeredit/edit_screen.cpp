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

enum class ActiveCommand { field, deletePlayer, quit };

// The field commands are compared first, then j and q. No key is in two places, so every key
// runs the same command as when j is compared after b and q after a.
constexpr std::array<CommandKey<ActiveCommand>, 3> activeCommands{{
    {fieldCommandKeys, ActiveCommand::field},
    {"j", ActiveCommand::deletePlayer},
    {"q", ActiveCommand::quit},
}};
static_assert(holdsEveryKeyOnce(activeCommands));

// A name-list entry whose record is not in players.dat: nothing to show, nothing to save.
void reportMissingRecord(const std::string& alias) {
  console::printText("No player record found for " + alias, console::endLine);
  console::printText("Press any key.", console::endLine);
  console::waitKey();
}

// The record keeps its place in players.dat; saving takes the player off the name list.
void markDeleted(RecordVisit& visit) {
  visit.edited.alias = deletedMarker;
  visit.aliasChanged = true;
}

// A record the game gave to another player meanwhile is not written, and the name list in
// memory, which may show a rename or removal that was not written either, is read again
// before the list is next shown.
void saveVisit(EditorState& state, const RecordVisit& visit) {
  const SaveOutcome outcome =
      saveActivePlayer(state.game, state.nameList, state.selectedEntry, visit);
  if (outcome.result == SaveResult::recordTaken) state.nameListStale = true;
  showSaveOutcome(outcome, visit);
}

void quitEditing(EditorState& state, const RecordVisit& visit) {
  const std::string answer = console::askText("Save changes (y/n)");
  if (answer == "Y" || answer == "y") saveVisit(state, visit);
  console::clearScreen();
}

}  // namespace

void editPlayer(EditorState& state, const std::string& alias, const std::string& bbsName) {
  std::optional<FoundRecord> found = findRecord(state.game, alias);
  if (!found) {
    reportMissingRecord(alias);
    return;
  }
  RecordVisit visit = visitOf(std::move(*found));
  for (;;) {
    drawPlayerScreen(activePlayerScreen, bbsName, visit.edited, visit.status);
    const auto choice = readCommand(activeCommands);
    switch (choice.command) {
      case ActiveCommand::field:
        runFieldCommand(*choice.field, state.game, visit);
        break;
      case ActiveCommand::deletePlayer:
        markDeleted(visit);
        break;
      case ActiveCommand::quit:
        quitEditing(state, visit);
        return;
    }
  }
}

}  // namespace ordedit
