#include "player_set.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "fatal_error.h"
#include "field_commands.h"
#include "files.h"
#include "namelist.h"
#include "ordedit.h"
#include "player_file.h"
#include "report_output.h"
#include "save_player.h"
#include "usage.h"
#include "utf8.h"

namespace ordedit {

namespace {

constexpr int refusedStatus = 1;
const std::string where = "set";

// The name-list entry (from 1) whose alias opens the same record as `alias`, or 0.
int nameEntryOf(const NameList& list, const std::string& alias) {
  const std::string key = searchKeyOfAlias(alias);
  for (int number = 1; number <= list.nameCount(); ++number)
    if (searchKeyOfAlias(list.entries[static_cast<std::size_t>(number - 1)].alias) == key)
      return number;
  return 0;
}

// A field or sub-field of the record by its export name, or nullptr.
std::string* heldValue(std::string_view name, PlayerRecord& player, StatusFields& status) {
  for (const RecordField& field : recordFields)
    if (field.name == name) return &(player.*field.member);
  for (const StatusSubField& subField : statusSubFields)
    if (subField.name == name) return &(status.*subField.member);
  if (name == storedAliveColumn) return &status.storedAliveCharacter;
  return nullptr;
}

std::optional<std::string> applyValue(EditorState& state, StatusFields& status,
                                      const std::string& name, const std::string& value) {
  PlayerRecord& player = state.currentPlayer;
  const FieldCommand* command = fieldCommandNamed(name);
  const std::string* held = heldValue(name, player, status);
  if (!command && !held)
    throw base::FatalError("No field " + name + " (the fields are export's column names)", where);
  const auto text = text::cp437FromUtf8(value);
  if (!text) return "holds a character that code page 437 has no glyph for";
  if (*text == (command ? currentValue(*command, player, status) : *held)) return std::nullopt;
  if (!command) return "no command of the edit screen changes it";
  return applyFieldText(*command, *text, player, status, state.game, state.foundRecordNumber);
}

bool sameRecord(const PlayerRecord& before, const PlayerRecord& after, const StatusFields& status) {
  for (const RecordField& field : recordFields) {
    if (field.member == &PlayerRecord::statusString) {
      if (packStatusString(unpackStatusString(before.statusString)) != packStatusString(status))
        return false;
    } else if (before.*field.member != after.*field.member) {
      return false;
    }
  }
  return true;
}

void appendValue(std::string& out, std::string_view name, const std::string& before,
                 const std::string& after) {
  out += "  ";
  out += name;
  out += ": \"" + text::utf8FromCp437(before) + "\"";
  if (after != before) out += " -> \"" + text::utf8FromCp437(after) + "\"";
  out += '\n';
}

// Every field and status value, each change shown as before -> after.
std::string recordText(const PlayerChange& change, const PlayerRecord& after) {
  std::string out;
  for (const RecordField& field : recordFields)
    appendValue(out, field.name, change.before.*field.member,
                field.member == &PlayerRecord::statusString ? packStatusString(change.status)
                                                            : after.*field.member);
  const StatusFields statusBefore = unpackStatusString(change.before.statusString);
  for (const StatusSubField& subField : statusSubFields)
    appendValue(out, subField.name, statusBefore.*subField.member, change.status.*subField.member);
  return out;
}

}  // namespace

PlayerChange changePlayer(EditorState& state, const std::vector<std::string>& arguments) {
  if (arguments.size() < 2)
    throw base::FatalError("Give an alias and at least one FIELD=VALUE", where);
  const auto alias = text::cp437FromUtf8(arguments[0]);
  loadNameList(state);
  state.selectedEntry = alias ? nameEntryOf(state.nameList, *alias) : 0;
  if (state.selectedEntry == 0)
    throw base::FatalError(
        "No entry of " + state.game.path(nameListFileName) + " has the alias " + arguments[0],
        where);
  if (!findPlayerByAlias(state, *alias))
    throw base::FatalError(
        "No player record found for " + arguments[0] + " in " + state.game.path(playerFileName),
        where);
  state.loadedPlayer = state.currentPlayer;  // what the save merges the game's changes with
  PlayerChange change;
  change.before = state.currentPlayer;
  change.status = unpackStatusString(state.currentPlayer.statusString);
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) throw base::FatalError("Not FIELD=VALUE: " + argument, where);
    const std::string name = argument.substr(0, equals);
    if (auto refusal = applyValue(state, change.status, name, argument.substr(equals + 1)))
      change.refusals.push_back(name + ": " + *refusal);
  }
  change.changesSomething = !sameRecord(change.before, state.currentPlayer, change.status);
  return change;
}

int runSet(const cli::SubcommandRun& run) {
  EditorState state;
  state.game = run.game;
  PlayerChange change = changePlayer(state, run.choice.arguments);
  if (change.refusals.empty() && change.changesSomething && !run.choice.dryRun) {
    // Backed up as at a start, which may finish a save a kill interrupted: then afresh.
    for (const std::string& line : backUpPlayerFiles(run.game, run.choice.keep).lines)
      run.note(line);
    state = EditorState{};
    state.game = run.game;
    change = changePlayer(state, run.choice.arguments);
  }
  for (const std::string& refusal : change.refusals)
    std::fprintf(stderr, "%s set: %s\n", info.name, refusal.c_str());
  if (!change.refusals.empty()) return refusedStatus;

  const long recordNumber = state.foundRecordNumber;
  const PlayerRecord after = state.currentPlayer;
  std::string header = "players.dat record " + std::to_string(recordNumber);
  if (!change.changesSomething)
    header += ": nothing to change";
  else if (run.choice.dryRun)
    header += " (dry run, nothing written)";
  else if (!saveActivePlayer(state, change.status, after.alias != change.before.alias))
    return cli::subcommandErrorStatus;  // the record holds another player now, as reported
  cli::ReportOutput output;
  output.write(header + "\n" + recordText(change, after));
  output.finish();
  return 0;
}

}  // namespace ordedit
