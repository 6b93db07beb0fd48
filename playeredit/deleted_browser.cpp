#include "deleted_browser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console.h"
#include "deleted_records.h"
#include "field_prompts.h"
#include "field_rules.h"
#include "keyboard.h"
#include "numbers.h"
#include "player_file.h"
#include "player_screen.h"
#include "prompt.h"
#include "save_player.h"

namespace ordedit {

namespace {

constexpr std::string_view handlePrompt = "What is the handle of the player";
constexpr std::string_view realNamePrompt = "What is the real name of the player";

enum class DeletedCommand { field, reactivate, previous, next, quit };

// The field commands are compared first, then the browser's own keys; as on the edit screen,
// no key is in two places. There is no delete key: "j" only brings the prompt back.
constexpr std::array<CommandKey<DeletedCommand>, 5> deletedCommands{{
    {fieldCommandKeys, DeletedCommand::field},
    {"z", DeletedCommand::reactivate},
    {"q", DeletedCommand::quit},
    {"<", DeletedCommand::previous},
    {">", DeletedCommand::next},
}};
static_assert(holdsEveryKeyOnce(deletedCommands));

enum class VisitEnd { quit, moved };

// One visit of a deleted record, besides the record itself; dropped when the visit ends.
struct DeletedVisit {
  std::string bbsName;  // the real name given when reactivating
  PlayerEdit edit;      // aliasChanged has no effect here: the name list gets a new line
  bool reactivated = false;
};

// The handle, asked again with the reason until it can be the revived player's alias.
std::string settledHandle(const EditorState& state, std::string handle) {
  while (const auto fault = aliasRefusal(state.game, handle, deletedRecordOnScreen(state))) {
    console::printText(*fault, console::endLine);
    handle = console::askText(handlePrompt);
  }
  return handle;
}

// Why a real name would not read back from namelist.dat as typed, or nothing. The line is read
// as one text item, so it may not begin with a space or a double quote, and a comma would end
// it early; the first tilde splits it into the two names; and an empty name leaves a line that
// begins with the separator.
std::optional<std::string_view> realNameFault(const std::string& name) {
  if (name.empty()) return "A real name cannot be empty.";
  if (name.front() == ' ' || name.front() == '"')
    return "A real name cannot begin with a space or a double quote.";
  if (name.find_first_of(",~") != std::string::npos)
    return "A real name cannot hold a comma or a tilde.";
  return std::nullopt;
}

std::string askRealName() {
  std::string name = console::askText(realNamePrompt);
  while (const auto fault = realNameFault(name)) {
    console::printText(*fault, console::endLine);
    name = console::askText(realNamePrompt);
  }
  return name;
}

void reactivate(EditorState& state, DeletedVisit& visit) {
  state.currentPlayer.alias = settledHandle(state, console::askText(handlePrompt));
  visit.bbsName = askRealName();
  visit.edit.status.daysSinceLastPlay = "0";
  visit.reactivated = true;
}

// The alias command may have changed the handle since "z", so it is checked again.
void saveVisit(EditorState& state, const DeletedVisit& visit) {
  PlayerRecord& player = state.currentPlayer;
  player.alias = settledHandle(state, player.alias);
  saveRevivedPlayer(state, NameEntry{visit.bbsName, player.alias}, visit.edit.status,
                    deletedRecordOnScreen(state));
}

// Only a reactivated record is offered for saving; anything else done to it is dropped.
VisitEnd quitVisit(EditorState& state, const DeletedVisit& visit) {
  if (visit.reactivated) {
    const std::string answer = console::askText("Save changes (y/n)");
    if (answer == "Y" || answer == "y") saveVisit(state, visit);
  }
  console::clearScreen();
  return VisitEnd::quit;
}

// One visit of the deleted record on screen, already loaded into currentPlayer.
VisitEnd editDeletedPlayer(EditorState& state) {
  DeletedVisit visit;
  state.loadedPlayer = state.currentPlayer;
  visit.edit.status = unpackStatusString(state.currentPlayer.statusString);
  visit.edit.recordNumber = deletedRecordOnScreen(state);
  for (;;) {
    drawPlayerScreen(deletedPlayerScreen, visit.bbsName, state.currentPlayer, visit.edit.status);
    const auto choice = readCommand(deletedCommands);
    switch (choice.command) {
      case DeletedCommand::field:
        runFieldCommand(*choice.field, state, visit.edit);
        break;
      case DeletedCommand::reactivate:
        reactivate(state, visit);
        break;
      case DeletedCommand::previous:
        return stepToPreviousDeleted(state) ? VisitEnd::moved : VisitEnd::quit;
      case DeletedCommand::next:
        return stepToNextDeleted(state) ? VisitEnd::moved : VisitEnd::quit;
      case DeletedCommand::quit:
        return quitVisit(state, visit);
    }
  }
}

}  // namespace

void browseDeletedPlayers(EditorState& state) {
  const std::size_t count = startDeletedBrowsing(state);
  if (count == 0) {
    // No wait: the list screen that follows clears the screen.
    console::printText("No deleted accounts found.", console::endLine);
    return;
  }
  console::printText(
      text::numberText(static_cast<float>(count)) + " deleted account(s) were found.",
      console::endLine);
  console::printText("Press any key", console::endLine);
  console::waitKey();
  // Every step loads the record it moves to from the file, so moving on drops the visit's
  // changes; the browsing ends when the file holds no deleted record any more.
  if (!stepToNextDeleted(state)) return;
  while (editDeletedPlayer(state) == VisitEnd::moved) {
  }
}

}  // namespace ordedit
