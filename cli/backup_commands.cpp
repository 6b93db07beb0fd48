#include "backup_commands.h"

#include <array>
#include <nlohmann/json.hpp>

#include "backup_generations.h"
#include "game_lock.h"
#include "report_output.h"
#include "save_changes.h"

namespace cli {

namespace {

std::string sizeText(std::uintmax_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

std::string generationLine(const storage::Generation& generation, bool json) {
  if (json) {
    nlohmann::ordered_json object;
    object["generation"] = generation.name;
    object["files"] = nlohmann::ordered_json::array();
    for (const storage::GenerationFile& file : generation.files)
      object["files"].push_back({{"name", file.name}, {"size", file.size}});
    return object.dump() + "\n";
  }
  std::string line = generation.name;
  const char* separator = "  ";
  for (const storage::GenerationFile& file : generation.files) {
    line += separator;
    line += file.name + " " + sizeText(file.size);
    separator = ", ";
  }
  if (generation.files.empty()) line += "  (no files)";
  return line + "\n";
}

struct ChangeWords {
  storage::RestoreChange change;
  const char* planned;
  const char* done;
};

constexpr std::array<ChangeWords, 3> changeWords{{
    {storage::RestoreChange::unchanged, "unchanged", "unchanged"},
    {storage::RestoreChange::replaced, "would be replaced", "replaced"},
    {storage::RestoreChange::created, "would be created", "created"},
}};

std::string stepLine(const storage::RestoreStep& step, bool planned) {
  std::string line = step.name + ": ";
  for (const ChangeWords& words : changeWords)
    if (words.change == step.change) line += planned ? words.planned : words.done;
  if (step.change != storage::RestoreChange::unchanged) {
    line += " (";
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
  for (const storage::OpenScreen& screen : otherOpenScreens(run.game))
    if (screen.program == run.files.program)
      screens += (screens.empty() ? "" : ", ") + describe(screen);
  if (!screens.empty())
    throw base::FatalError("Not put back: " + std::string(run.files.program) +
                               " is open on this game (" + screens +
                               "); quit it first, or give --force",
                           "restore");
}

}  // namespace

int listBackups(const SubcommandRun& run) {
  ReportOutput output(run.choice.output);
  const std::vector<storage::Generation> generations =
      storage::listGenerations(run.game, run.files);
  if (generations.empty() && !run.choice.json)
    output.write("No backup generations in " + run.game.path(storage::generationsDirectory) + "\n");
  for (const storage::Generation& generation : generations)
    output.write(generationLine(generation, run.choice.json));
  output.finish();
  return 0;
}

int restoreBackup(const SubcommandRun& run) {
  const storage::LockedGame locked = storage::lockForSaving(run.game, run.files);
  for (const std::string& line : locked.recovered) run.note(line);
  const storage::GameLock& lock = locked.lock;
  const std::vector<storage::Generation> generations =
      storage::listGenerations(run.game, run.files);
  const storage::Generation& generation = chooseGeneration(run.game, generations, run.choice.when);
  const std::vector<storage::RestoreStep> steps = storage::planRestore(run.game, generation);
  std::vector<storage::RestoreStep> changes;
  for (const storage::RestoreStep& step : steps)
    if (step.change != storage::RestoreChange::unchanged) changes.push_back(step);

  ReportOutput output;
  const std::string source = std::string(storage::generationsDirectory) + "/" + generation.name;
  if (run.choice.dryRun) {
    output.write("Putting back " + source + " would change:\n");
  } else if (changes.empty()) {
    output.write("Nothing to put back: the files are as in " + source + "\n");
  } else {
    refuseUnderOpenScreens(run);
    const storage::Generation before =
        restoreGeneration(lock, generation, changes, run.choice.keep);
    std::string line = "Put back " + source;
    if (!before.name.empty())
      line += "; the files as they were are in " + std::string(storage::generationsDirectory) +
              "/" + before.name;
    output.write(line + "\n");
  }
  if (run.choice.dryRun || !changes.empty())
    for (const storage::RestoreStep& step : steps) output.write(stepLine(step, run.choice.dryRun));
  output.finish();
  return 0;
}

int recoverSaves(const SubcommandRun& run) {
  const storage::GameLock lock(run.game, run.files);
  ReportOutput output;
  if (run.choice.discard)
    for (const std::string& moved : storage::discardRefusedJournals(
             run.game, run.files, storage::journalSizeBound(run.game, run.files)))
      output.write("Moved aside: " + moved + "\n");
  const std::vector<std::string> recovered = storage::recoverInterruptedSaves(lock);
  for (const std::string& line : recovered) output.write(line + "\n");
  if (recovered.empty()) output.write("No interrupted save to finish\n");
  output.finish();
  return 0;
}

}  // namespace cli
