#include "deleted_browser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console.h"
#include "deleted_records.h"
#include "field_commands.h"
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

constexpr ScreenVariant deletedPlayerScreen{
    "`2(`$A`2)lias: `@",
    "`2(`$Q`2)uit  (`$Z`2) Reactivate player  (`$<`2) Prev Deleted   (`$>`2)Next Deleted",
};

enum class DeletedCommand { field, reactivate, previous, next, quit };

// The command keys in the order they are compared; "field" keys go to the field commands.
// There is no delete key: "j" only brings the prompt back.
constexpr std::array<CommandKey<DeletedCommand>, 30> deletedCommands{{
    {"1", DeletedCommand::field}, {"2", DeletedCommand::field},      {"3", DeletedCommand::field},
    {"4", DeletedCommand::field}, {"5", DeletedCommand::field},      {"6", DeletedCommand::field},
    {"7", DeletedCommand::field}, {"8", DeletedCommand::field},      {"9", DeletedCommand::field},
    {"f", DeletedCommand::field}, {"n", DeletedCommand::field},      {"i", DeletedCommand::field},
    {"g", DeletedCommand::field}, {"k", DeletedCommand::field},      {"x", DeletedCommand::field},
    {"c", DeletedCommand::field}, {"w", DeletedCommand::field},      {"d", DeletedCommand::field},
    {"b", DeletedCommand::field}, {"z", DeletedCommand::reactivate}, {"u", DeletedCommand::field},
    {"a", DeletedCommand::field}, {"q", DeletedCommand::quit},       {"o", DeletedCommand::field},
    {"h", DeletedCommand::field}, {"s", DeletedCommand::field},      {"p", DeletedCommand::field},
    {"e", DeletedCommand::field}, {"<", DeletedCommand::previous},   {">", DeletedCommand::next},
}};

enum class VisitEnd { quit, moved };

// One visit of a deleted record, besides the record itself; dropped when the visit ends.
struct DeletedVisit {
  std::string bbsName;  // the real name given when reactivating
  PlayerEdit edit;      // aliasChanged has no effect here: the name list gets a new line
  bool reactivated = false;
};

// Why a handle cannot be the revived player's alias, or nothing. It must fit the 15-column
// field; on the name list a comma would cut the line short and trailing spaces would be lost;
// a record starting with a blank or a byte above 128 ends every search by alias, hiding the
// players after it; and DELETED2 would leave the player deleted.
std::optional<std::string_view> handleFault(const std::string& handle) {
  if (handle.size() > aliasWidth) return "A handle has at most 15 characters.";
  if (handle.empty()) return "A handle cannot be empty.";
  const auto lead = static_cast<unsigned char>(handle.front());
  if (lead <= ' ' || lead >= 129)
    return "A handle cannot begin with a space or a character above code 128.";
  if (handle.back() == ' ') return "A handle cannot end with a space.";
  if (handle.find(',') != std::string::npos) return "A handle cannot hold a comma.";
  if (upperCased(handle) == deletedMarker) return "DELETED2 is the mark of a deleted player.";
  return std::nullopt;
}

// Whether the search by alias already finds a record with this alias: the new name-list entry
// would open that record, or hide it. The record on screen is kept as it is.
bool aliasTaken(EditorState& state, const std::string& alias) {
  const PlayerRecord onScreen = state.currentPlayer;
  const long found = state.foundRecordNumber;
  const bool taken = findPlayerByAlias(state, alias);
  state.currentPlayer = onScreen;
  state.foundRecordNumber = found;
  return taken;
}

// The handle, asked again with the reason until it can be the revived player's alias.
std::string settledHandle(EditorState& state, std::string handle) {
  for (;;) {
    std::optional<std::string_view> fault = handleFault(handle);
    if (!fault && aliasTaken(state, handle)) fault = "Another player already has this handle.";
    if (!fault) return handle;
    console::printText(*fault, console::endLine);
    handle = console::askText(handlePrompt);
  }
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

// One visit of the record at deletedIndex, already loaded into currentPlayer.
VisitEnd editDeletedPlayer(EditorState& state) {
  DeletedVisit visit;
  visit.edit.status = unpackStatusString(state.currentPlayer.statusString);
  for (;;) {
    drawPlayerScreen(deletedPlayerScreen, visit.bbsName, state.currentPlayer, visit.edit.status);
    const auto& choice = readCommand(deletedCommands);
    switch (choice.command) {
      case DeletedCommand::field:
        runFieldCommand(choice.key, state.currentPlayer, visit.edit);
        break;
      case DeletedCommand::reactivate:
        reactivate(state, visit);
        break;
      case DeletedCommand::previous:
        stepToPreviousDeleted(state);
        return VisitEnd::moved;
      case DeletedCommand::next:
        stepToNextDeleted(state);
        return VisitEnd::moved;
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
      console::numberText(static_cast<float>(count)) + " deleted account(s) were found.",
      console::endLine);
  console::printText("Press any key", console::endLine);
  console::waitKey();
  // Every visit starts from the record as the file holds it, so moving on drops its changes.
  do {
    loadPlayerByNumber(state, deletedRecordOnScreen(state));
  } while (editDeletedPlayer(state) == VisitEnd::moved);
}

}  // namespace ordedit
