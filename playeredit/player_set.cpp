#include "player_set.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export_columns.h"
#include "fatal_error.h"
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
  std::vector<ColumnValue> values;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos)
      throw base::FatalError("Not FIELD=VALUE: " + arguments[i], where);
    values.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
  }
  const RecordPlace place{
      change.visit.number, isDeletedRecord(change.visit.stored),
      change.nameList.entries[static_cast<std::size_t>(change.entryNumber - 1)].bbsName};
  change.refusals = takeColumnValues(game, place, values, change.visit);
  change.changesSomething = changesRecord(change.visit);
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
  output.write(header + "\n" + valueLines(visit, true));
  output.finish();
  return 0;
}

}  // namespace ordedit
