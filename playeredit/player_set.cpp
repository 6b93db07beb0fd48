/*
 * Turns an alias and FIELD=VALUE arguments into a planned change of one player's record, then
 * reports it or saves it. A first plan is made before the lock is taken, and it alone decides
 * whether a save is attempted. The save path locks, backs up and plans again from the files, so
 * the first plan's data never reaches the save. Both paths end in the same report, where refusals
 * take precedence over the record's values.
 */
#include "player_set.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export_columns.h"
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

}  // namespace

PlayerChange changePlayer(const storage::GameDirectory& game,
                          const std::vector<std::string>& arguments) {
  if (arguments.size() < 2)
    throw base::FatalError("Give an alias and at least one FIELD=VALUE", where);
  // An alias that has no CP437 form leaves this empty and ends in the same error as an unknown
  // one; past that check it can be dereferenced.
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
  // Argument 0 is the alias, so the values start at 1.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // The first equals sign splits the argument, so a value may hold more of them: "guardName=A=B"
    // gives the field guardName and the value "A=B", and "guardName=" gives an empty value.
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos)
      throw base::FatalError("Not FIELD=VALUE: " + arguments[i], where);
    values.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
  }
  // Entry numbers count from 1 and the vector from 0, so entry 3 is entries[2]; the zero check
  // above keeps the index from wrapping.
  const RecordPlace place{
      change.visit.number, isDeletedRecord(change.visit.stored),
      change.nameList.entries[static_cast<std::size_t>(change.entryNumber - 1)].bbsName};
  change.refusals = takeColumnValues(game, place, values, change.visit);
  // Must follow takeColumnValues, which applies the values to the visit compared here.
  change.changesSomething = changesRecord(change.visit);
  return change;
}

std::vector<std::string> saveOutcomeLines(const SaveOutcome& outcome, const RecordVisit& visit) {
  std::vector<std::string> lines = outcome.recovered;
  if (outcome.entryGone) {
    const auto sentences = entryGoneText(*outcome.entryGone);
    lines.push_back(text::utf8FromCp437(sentences[0] + " " + sentences[1]));
  }
  // A taken record ends the list here, so conflicts are left out.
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
  // Every refusal is noted before returning, so one run shows all the values to correct.
  for (const std::string& refusal : change.refusals) run.note(refusal);
  if (!change.refusals.empty()) return refusedStatus;
  cli::ReportOutput output;
  output.write(std::string(playerFileName) + " record " + std::to_string(change.visit.number) +
               std::string(header) + "\n" + valueLines(change.visit, true));
  output.finish();
  return 0;
}

// Backed up as at a start and planned afresh, all under one lock: on the files as they are once
// every other tool's save is done (a save a kill interrupted finished first). The generation of
// the files before the save stays only when the save went through.
int saveChange(const cli::SubcommandRun& run) {
  // Held until this function returns; declared before the backups, it is also released after they
  // are destroyed.
  const storage::LockedGame locked = run.lockForSave();
  storage::SaveBackups backups =
      run.backUpBeforeSave(locked.lock, backUpPlayerFilesBeforeSave, storage::GenerationKind::set);
  PlayerChange change = changePlayer(run.game, run.choice.arguments);
  // The fresh plan can differ from the one that led here, for instance when another save has
  // already stored the same values. Returning here skips the keep below.
  if (!change.refusals.empty() || !change.changesSomething)
    return reportChange(run, change, ": nothing to change");
  const SaveOutcome outcome = saveActivePlayer(locked.lock, change.nameList, change.entryNumber,
                                               change.visit, run.history());
  // Noted before the result is tested, so the reason for a failed save is still shown.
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
  // The header matters only without refusals. A dry run whose values all equal those held says
  // "nothing to change", not "dry run".
  return reportChange(
      run, change, change.changesSomething ? " (dry run, nothing written)" : ": nothing to change");
}

}  // namespace ordedit
