#include "edit_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "console.h"
#include "field_commands.h"
#include "keyboard.h"
#include "player_file.h"
#include "player_screen.h"
#include "prompt.h"
#include "save_player.h"

namespace ordedit {

namespace {

enum class ActiveCommand { field, deletePlayer, quit };

// The command keys in the order they are compared; "field" keys go to the field commands.
constexpr std::array<CommandKey<ActiveCommand>, 28> activeCommands{{
    {"1", ActiveCommand::field}, {"2", ActiveCommand::field},        {"3", ActiveCommand::field},
    {"4", ActiveCommand::field}, {"5", ActiveCommand::field},        {"6", ActiveCommand::field},
    {"7", ActiveCommand::field}, {"8", ActiveCommand::field},        {"9", ActiveCommand::field},
    {"f", ActiveCommand::field}, {"n", ActiveCommand::field},        {"i", ActiveCommand::field},
    {"g", ActiveCommand::field}, {"k", ActiveCommand::field},        {"x", ActiveCommand::field},
    {"c", ActiveCommand::field}, {"w", ActiveCommand::field},        {"d", ActiveCommand::field},
    {"b", ActiveCommand::field}, {"j", ActiveCommand::deletePlayer}, {"u", ActiveCommand::field},
    {"a", ActiveCommand::field}, {"q", ActiveCommand::quit},         {"o", ActiveCommand::field},
    {"h", ActiveCommand::field}, {"s", ActiveCommand::field},        {"p", ActiveCommand::field},
    {"e", ActiveCommand::field},
}};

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
  PlayerEdit edit;
  if (!findPlayerByAlias(state, alias)) {
    reportMissingRecord(alias);
    return;
  }
  edit.status = unpackStatusString(state.currentPlayer.statusString);
  for (;;) {
    drawPlayerScreen(activePlayerScreen, bbsName, state.currentPlayer, edit.status);
    const auto& choice = readCommand(activeCommands);
    switch (choice.command) {
      case ActiveCommand::field:
        runFieldCommand(choice.key, state.currentPlayer, edit);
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
