#include "player_set.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fatal_error.h"
#include "field_commands.h"
#include "game_lock.h"
#include "namelist.h"
#include "ordedit.h"
#include "player_file.h"
#include "report_output.h"
#include "save_changes.h"
#include "save_player.h"
#include "start_backups.h"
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

namespace {

// What set says of the change: each refusal (status 1), or the record with its changes after
// `header`, which follows the record's number.
int reportChange(const cli::SubcommandRun& run, const PlayerChange& change,
                 std::string_view header) {
  for (const std::string& refusal : change.refusals) run.note(refusal);
  if (!change.refusals.empty()) return refusedStatus;
  cli::ReportOutput output;
  output.write(std::string(playerFileName) + " record " + std::to_string(change.visit.number) +
               std::string(header) + "\n" + recordText(change.visit));
  output.finish();
  return 0;
}

// Backed up as at a start and planned afresh, all under one lock: on the files as they are once
// every other tool's save is done (a save a kill interrupted finished first). The generation of
// the files before the save stays only when the save went through.
int saveChange(const cli::SubcommandRun& run) {
  const storage::LockedGame locked = storage::lockForSaving(run.game, playerFiles);
  for (const std::string& line : locked.recovered) run.note(line);
  storage::SaveBackups backups =
      backUpPlayerFilesBeforeSave(locked.lock, storage::GenerationKind::set);
  for (const std::string& line : backups.lines) run.note(line);
  PlayerChange change = changePlayer(run.game, run.choice.arguments);
  if (!change.refusals.empty() || !change.changesSomething)
    return reportChange(run, change, ": nothing to change");
  const SaveOutcome outcome =
      saveActivePlayer(locked.lock, change.nameList, change.entryNumber, change.visit);
  for (const std::string& line : saveOutcomeLines(outcome, change.visit)) run.note(line);
  if (outcome.result == SaveResult::recordTaken) return cli::subcommandErrorStatus;
  if (const auto line = backups.keep(run.choice.kept())) run.note(*line);
  return reportChange(run, change, "");
}

}  // namespace

int runSet(const cli::SubcommandRun& run) {
  const PlayerChange change = changePlayer(run.game, run.choice.arguments);
  if (change.refusals.empty() && change.changesSomething && !run.choice.dryRun)
    return saveChange(run);
  return reportChange(
      run, change, change.changesSomething ? " (dry run, nothing written)" : ": nothing to change");
}

}  // namespace ordedit
