/*
 * Carries out the subcommands that list backup generations, put one back and finish interrupted
 * saves. Each gathers its text in a ReportOutput and has to call finish, as the destructor does
 * not write what is still held. Restoring and recovering take the game's lock first and hold it to
 * the end, so that choosing, planning and writing happen under one hold. A restore plans a step
 * for each file of the generation but carries out only those that change something.
 */
#include "backup_commands.h"

#include <array>
#include <nlohmann/json.hpp>

#include "backup_generations.h"
#include "game_lock.h"
#include "report_output.h"
#include "save_changes.h"

namespace console {

namespace {

std::string sizeText(std::uintmax_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

std::string generationLine(const Generation& generation, bool json) {
  if (json) {
    nlohmann::ordered_json object;
    object["generation"] = generation.name;
    // Made an array before the loop, so that a generation without files prints [] and not null.
    object["files"] = nlohmann::ordered_json::array();
    for (const GenerationFile& file : generation.files)
      object["files"].push_back({{"name", file.name}, {"size", file.size}});
    return object.dump() + "\n";
  }
  std::string line = generation.name;
  // Two spaces set the name off from the first file and commas part the rest: "NAME  a 10 bytes, b
  // 1 byte".
  const char* separator = "  ";
  for (const GenerationFile& file : generation.files) {
    line += separator;
    line += file.name + " " + sizeText(file.size);
    separator = ", ";
  }
  if (generation.files.empty()) line += "  (no files)";
  return line + "\n";
}

struct ChangeWords {
  RestoreChange change;
  const char* planned;
  const char* done;
};

// Searched by the change, not indexed by it, so the rows may stand in any order; a change without
// a row would leave its words out of the line.
constexpr std::array<ChangeWords, 3> changeWords{{
    {RestoreChange::unchanged, "unchanged", "unchanged"},
    {RestoreChange::replaced, "would be replaced", "replaced"},
    {RestoreChange::created, "would be created", "created"},
}};

std::string stepLine(const RestoreStep& step, bool planned) {
  std::string line = step.name + ": ";
  for (const ChangeWords& words : changeWords)
    if (words.change == step.change) line += planned ? words.planned : words.done;
  if (step.change != RestoreChange::unchanged) {
    line += " (";
    // A file to be created has no present size: "a: created (7 bytes in the generation)", against
    // "a: replaced (5 bytes now, 7 bytes in the generation)".
    if (step.sizeNow) line += sizeText(*step.sizeNow) + " now, ";
    line += sizeText(step.sizeInGeneration) + " in the generation)";
  }
  return line + "\n";
}

// A restore replaces files that an open screen of the program holds in memory and would save
// over again: refused, naming the screens, unless the operator insists.
void refuseUnderOpenScreens(const SubcommandRun& run) {
  if (run.choice.force) return;
  std::string screens;
  // Only screens of the program whose files are restored count; other programs may stay open on
  // the game.
  for (const OpenScreen& screen : otherOpenScreens(run.game))
    if (screen.program == run.files.program)
      screens += (screens.empty() ? "" : ", ") + describe(screen);
  if (!screens.empty())
    throw FatalError("Not put back: " + std::string(run.files.program) + " is open on this game (" +
                         screens + "); quit it first, or give --force",
                     "restore");
}

}  // namespace

int listBackups(const SubcommandRun& run) {
  ReportOutput output(run.choice.output);
  const std::vector<Generation> generations = listGenerations(run.game, run.files);
  // With JSON an empty list prints nothing, so that each line of the output is a generation.
  if (generations.empty() && !run.choice.json)
    output.write("No backup generations in " + run.game.path(generationsDirectory) + "\n");
  for (const Generation& generation : generations)
    output.write(generationLine(generation, run.choice.json));
  output.finish();
  return 0;
}

int restoreBackup(const SubcommandRun& run) {
  const GameLock lock = lockForSaving(run.game, run.files);
  const std::vector<Generation> generations = listGenerations(run.game, run.files);
  // A reference into `generations`, which must therefore stay unchanged until the restore is over.
  const Generation& generation = chooseGeneration(run.game, generations, run.choice.when);
  const std::vector<RestoreStep> steps = planRestore(run.game, generation);
  // Only these are written back; `steps` keeps the unchanged files too, for the report.
  std::vector<RestoreStep> changes;
  for (const RestoreStep& step : steps)
    if (step.change != RestoreChange::unchanged) changes.push_back(step);

  ReportOutput output;
  const std::string source = std::string(generationsDirectory) + "/" + generation.name;
  // A dry run is settled first, so it neither asks about open screens nor makes a generation.
  if (run.choice.dryRun) {
    output.write("Putting back " + source + " would change:\n");
  } else if (changes.empty()) {
    output.write("Nothing to put back: the files are as in " + source + "\n");
  } else {
    refuseUnderOpenScreens(run);
    const Generation before = restoreGeneration(lock, generation, changes, run.choice.keep);
    std::string line = "Put back " + source;
    if (!before.name.empty())
      line += "; the files as they were are in " + std::string(generationsDirectory) + "/" +
              before.name;
    output.write(line + "\n");
  }
  // When nothing differs, the one line above says it all; a dry run lists its steps even then.
  if (run.choice.dryRun || !changes.empty())
    for (const RestoreStep& step : steps) output.write(stepLine(step, run.choice.dryRun));
  output.finish();
  return 0;
}

int recoverSaves(const SubcommandRun& run) {
  const GameLock lock(run.game, run.files);
  ReportOutput output;
  // Journals are moved aside before the recovery below, which then works on what is left.
  if (run.choice.discard)
    for (const std::string& moved :
         discardRefusedJournals(run.game, run.files, journalSizeBound(run.game, run.files)))
      output.write("Moved aside: " + moved + "\n");
  if (!recoverInterruptedSaves(lock)) output.write("No interrupted save to finish\n");
  output.finish();
  return 0;
}

}  // namespace console
