#include "deleted_browser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "field_prompts.h"
#include "field_rules.h"
#include "keyboard.h"
#include "numbers.h"
#include "player_file.h"
#include "player_screen.h"
#include "prompt.h"
#include "record_visit.h"
#include "save_player.h"
#include "show_save.h"

namespace ordedit {

namespace {

constexpr std::string_view handlePrompt = "What is the handle of the player";
constexpr std::string_view realNamePrompt = "What is the real name of the player";

// One visit of a deleted record; dropped when the visit ends. The visit is over when the
// operator quits or steps on: `next` is then the deleted record the step moved to, if any.
struct DeletedVisit {
  EditorState& state;
  RecordVisit record;        // aliasChanged has no effect here: the name list gets a new line
  std::string bbsName = {};  // the real name given when reactivating
  bool reactivated = false;
  bool over = false;
  std::optional<FoundRecord> next = {};
};

// The handle, asked again with the reason until it can be the revived player's alias.
std::string settledHandle(const EditorState& state, const RecordVisit& visit, std::string handle) {
  while (const auto fault = aliasRefusal(state.game, handle, visit.number)) {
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

void reactivate(DeletedVisit& visit) {
  visit.record.edited.alias =
      settledHandle(visit.state, visit.record, console::askText(handlePrompt));
  visit.bbsName = askRealName();
  visit.record.status.daysSinceLastPlay = "0";
  visit.reactivated = true;
}

// The alias command may have changed the handle since "z", so it is checked again.
void saveVisit(DeletedVisit& visit) {
  EditorState& state = visit.state;
  RecordVisit& record = visit.record;
  record.edited.alias = settledHandle(state, record, record.edited.alias);
  const SaveOutcome outcome =
      saveRevivedPlayer(state.game, record, NameEntry{visit.bbsName, record.edited.alias},
                        storage::historyRunNow(playerFiles.program, "screen"));
  state.nameListStale = true;
  showSaveOutcome(outcome, record);
}

// Only a reactivated record is offered for saving; anything else done to it is dropped.
void quitVisit(DeletedVisit& visit) {
  if (visit.reactivated) {
    const std::string answer = console::askText("Save changes (y/n)");
    if (answer == "Y" || answer == "y") saveVisit(visit);
  }
  console::clearScreen();
  visit.over = true;
}

// Each step reads the file as it is at that moment, from the record on screen on, so the
// record it shows is deleted in the file when the step opens it: a record the game has
// rewritten since is passed over, and one it has added is met in its place. The record on
// screen itself comes last, so that with one deleted record a step shows it again.
void step(DeletedVisit& visit, Direction direction) {
  visit.next = nearestDeleted(visit.state.game, visit.record.number, direction);
  visit.over = true;
}

void stepBack(DeletedVisit& visit) {
  step(visit, Direction::backward);
}

void stepOn(DeletedVisit& visit) {
  step(visit, Direction::forward);
}

// The browser's own keys, beside the field commands. There is no delete key: "j" only brings
// the prompt back.
constexpr std::array<console::KeyCommand<DeletedVisit>, 4> deletedCommands{{
    {"z", reactivate},
    {"q", quitVisit},
    {"<", stepBack},
    {">", stepOn},
}};
static_assert(console::eachKeyOnce(deletedCommands),
              "a key stands twice in the deleted-record screen's table");
static_assert(noFieldCommandKeys(deletedCommands),
              "a key of the deleted-record screen's own table is also a field command's key");

// One visit of a deleted record. Gives the deleted record a step moved to, or nothing when
// the browsing ends: on quitting, or when the file holds no deleted record any more.
std::optional<FoundRecord> visitDeletedPlayer(EditorState& state, FoundRecord found) {
  DeletedVisit visit{state, visitOf(std::move(found))};
  while (!visit.over) {
    drawPlayerScreen(deletedPlayerScreen, visit.bbsName, visit.record.edited, visit.record.status);
    const auto choice = readCommand(deletedCommands);
    if (choice.field)
      runFieldCommand(*choice.field, state.game, visit.record);
    else
      choice.own->run(visit);
  }
  return std::move(visit.next);
}

}  // namespace

void browseDeletedPlayers(EditorState& state) {
  // The count is the scan's at the start; the records may change while they are browsed.
  const std::size_t count = countDeletedRecords(state.game);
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
  // Every step opens the record it moves to from the file, so moving on drops the visit's
  // changes.
  std::optional<FoundRecord> found = nearestDeleted(state.game, 0, Direction::forward);
  while (found) found = visitDeletedPlayer(state, std::move(*found));
}

}  // namespace ordedit
