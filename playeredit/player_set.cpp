#include "player_set.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fatal_error.h"
#include "field_commands.h"
#include "namelist.h"
#include "ordedit.h"
#include "player_file.h"
#include "report_output.h"
#include "save_player.h"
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

std::optional<std::string> applyValue(const storage::GameDirectory& game, RecordVisit& visit,
                                      const std::string& name, const std::string& value) {
  const FieldCommand* command = fieldCommandNamed(name);
  const std::string* held = heldValue(name, visit.edited, visit.status);
  if (!command && !held)
    throw base::FatalError("No field " + name + " (the fields are export's column names)", where);
  const auto text = text::cp437FromUtf8(value);
  if (!text) return "holds a character that code page 437 has no glyph for";
  if (*text == (command ? currentValue(*command, visit.edited, visit.status) : *held))
    return std::nullopt;
  if (!command) return "no command of the edit screen changes it";
  return applyFieldText(*command, *text, game, visit);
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
std::string recordText(const RecordVisit& visit) {
  std::string out;
  for (const RecordField& field : recordFields)
    appendValue(out, field.name, visit.loaded.*field.member,
                field.member == &PlayerRecord::statusString ? packStatusString(visit.status)
                                                            : visit.edited.*field.member);
  const StatusFields statusBefore = unpackStatusString(visit.loaded.statusString);
  for (const StatusSubField& subField : statusSubFields)
    appendValue(out, subField.name, statusBefore.*subField.member, visit.status.*subField.member);
  return out;
}

}  // namespace

PlayerChange changePlayer(const storage::GameDirectory& game,
                          const std::vector<std::string>& arguments) {
  if (arguments.size() < 2)
    throw base::FatalError("Give an alias and at least one FIELD=VALUE", where);
  const auto alias = text::cp437FromUtf8(arguments[0]);
  PlayerChange change;
  change.nameList = loadNameList(game);
  change.entryNumber = alias ? nameEntryOf(change.nameList, *alias) : 0;
  if (change.entryNumber == 0)
    throw base::FatalError(
        "No entry of " + game.path(nameListFileName) + " has the alias " + arguments[0], where);
  std::optional<FoundRecord> found = findRecord(game, *alias);
  if (!found)
    throw base::FatalError(
        "No player record found for " + arguments[0] + " in " + game.path(playerFileName), where);
  change.visit = visitOf(std::move(*found));
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) throw base::FatalError("Not FIELD=VALUE: " + argument, where);
    const std::string name = argument.substr(0, equals);
    if (auto refusal = applyValue(game, change.visit, name, argument.substr(equals + 1)))
      change.refusals.push_back(name + ": " + *refusal);
  }
  RecordVisit& visit = change.visit;
  // The name list is rewritten only for an alias that is not the one the record was opened
  // with, however the values on the way went.
  visit.aliasChanged = visit.edited.alias != visit.loaded.alias;
  change.changesSomething = !sameRecord(visit.loaded, visit.edited, visit.status);
  return change;
}

std::vector<std::string> saveOutcomeLines(const SaveOutcome& outcome, const RecordVisit& visit) {
  std::vector<std::string> lines = outcome.recovered;
  if (outcome.entryGone) {
    const auto sentences = entryGoneText(*outcome.entryGone);
    lines.push_back(text::utf8FromCp437(sentences[0] + " " + sentences[1]));
  }
  if (outcome.result == SaveResult::recordTaken) {
    lines.push_back(text::utf8FromCp437(recordTakenText(visit)));
    return lines;
  }
  for (const MergeConflict& conflict : outcome.conflicts)
    lines.push_back(text::utf8FromCp437(conflictText(conflict)));
  return lines;
}

int runSet(const cli::SubcommandRun& run) {
  PlayerChange change = changePlayer(run.game, run.choice.arguments);
  if (change.refusals.empty() && change.changesSomething && !run.choice.dryRun) {
    // Backed up as at a start, which may finish a save a kill interrupted: then afresh.
    for (const std::string& line : backUpPlayerFiles(run.game, run.choice.keep).lines)
      run.note(line);
    change = changePlayer(run.game, run.choice.arguments);
  }
  for (const std::string& refusal : change.refusals) run.note(refusal);
  if (!change.refusals.empty()) return refusedStatus;

  const RecordVisit& visit = change.visit;
  std::string header = std::string(playerFileName) + " record " + std::to_string(visit.number);
  if (!change.changesSomething) {
    header += ": nothing to change";
  } else if (run.choice.dryRun) {
    header += " (dry run, nothing written)";
  } else {
    const SaveOutcome outcome =
        saveActivePlayer(run.game, change.nameList, change.entryNumber, visit);
    for (const std::string& line : saveOutcomeLines(outcome, visit)) run.note(line);
    if (outcome.result == SaveResult::recordTaken) return cli::subcommandErrorStatus;
  }
  cli::ReportOutput output;
  output.write(header + "\n" + recordText(visit));
  output.finish();
  return 0;
}

}  // namespace ordedit
