#include "backup_commands.h"

#include <array>
#include <nlohmann/json.hpp>

#include "backup_generations.h"
#include "report_output.h"

namespace console {

namespace {

std::string sizeText(std::uintmax_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

std::string generationLine(const Generation& generation, bool json) {
  if (json) {
    nlohmann::ordered_json object;
    object["generation"] = generation.name;
    object["files"] = nlohmann::ordered_json::array();
    for (const GenerationFile& file : generation.files)
      object["files"].push_back({{"name", file.name}, {"size", file.size}});
    return object.dump() + "\n";
  }
  std::string line = generation.name;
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
    if (step.sizeNow) line += sizeText(*step.sizeNow) + " now, ";
    line += sizeText(step.sizeInGeneration) + " in the generation)";
  }
  return line + "\n";
}

}  // namespace

int listBackups(const SubcommandRun& run, std::span<const std::string_view> files) {
  ReportOutput output(run.choice.output);
  const std::vector<Generation> generations = listGenerations(run.gameDirectory, files);
  if (generations.empty() && !run.choice.json)
    output.write("No backup generations in " + run.gameDirectory +
                 std::string(generationsDirectory) + "\n");
  for (const Generation& generation : generations)
    output.write(generationLine(generation, run.choice.json));
  output.finish();
  return 0;
}

int restoreBackup(const SubcommandRun& run, std::span<const std::string_view> files) {
  const std::vector<Generation> generations = listGenerations(run.gameDirectory, files);
  const Generation& generation = chooseGeneration(run.gameDirectory, generations, run.choice.when);
  const std::vector<RestoreStep> steps = planRestore(run.gameDirectory, generation);
  std::vector<RestoreStep> changes;
  for (const RestoreStep& step : steps)
    if (step.change != RestoreChange::unchanged) changes.push_back(step);

  ReportOutput output;
  const std::string source = std::string(generationsDirectory) + "/" + generation.name;
  if (run.choice.dryRun) {
    output.write("Putting back " + source + " would change:\n");
  } else if (changes.empty()) {
    output.write("Nothing to put back: the files are as in " + source + "\n");
  } else {
    const Generation before =
        restoreGeneration(run.gameDirectory, files, generation, changes, run.choice.keep);
    output.write("Put back " + source + "; the files as they were are in " +
                 std::string(generationsDirectory) + "/" + before.name + "\n");
  }
  if (run.choice.dryRun || !changes.empty())
    for (const RestoreStep& step : steps) output.write(stepLine(step, run.choice.dryRun));
  output.finish();
  return 0;
}

}  // namespace console
