#include "edit_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "console.h"
#include "field_prompts.h"
#include "keyboard.h"
#include "player_file.h"
#include "player_screen.h"
#include "prompt.h"
#include "save_player.h"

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
void markDeleted(PlayerRecord& player, PlayerEdit& edit) {
  player.alias = deletedMarker;
  edit.aliasChanged = true;
}

void quitEditing(EditorState& state, const PlayerEdit& edit) {
  const std::string answer = console::askText("Save changes (y/n)");
  if (answer == "Y" || answer == "y") saveActivePlayer(state, edit.status, edit.aliasChanged);
  console::clearScreen();
}

}  // namespace

void editPlayer(EditorState& state, const std::string& alias, const std::string& bbsName) {
  if (!findPlayerByAlias(state, alias)) {
    reportMissingRecord(alias);
    return;
  }
  PlayerEdit edit;
  edit.recordNumber = state.foundRecordNumber;
  state.loadedPlayer = state.currentPlayer;
  edit.status = unpackStatusString(state.currentPlayer.statusString);
  for (;;) {
    drawPlayerScreen(activePlayerScreen, bbsName, state.currentPlayer, edit.status);
    const auto choice = readCommand(activeCommands);
    switch (choice.command) {
      case ActiveCommand::field:
        runFieldCommand(*choice.field, state, edit);
        break;
      case ActiveCommand::deletePlayer:
        markDeleted(state.currentPlayer, edit);
        break;
      case ActiveCommand::quit:
        quitEditing(state, edit);
        return;
    }
  }
}

}  // namespace ordedit
