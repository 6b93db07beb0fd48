/*
 * Turns the run's two WHEN choices into sides that a reader can treat alike: a game directory with
 * a name for the report. A backup side carries its generation as well, which lets has() go by the
 * list of its files. Both sides are chosen from one listing of the generations.
 */
#include "diff_sides.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace cli {

namespace {

DiffSide generationSide(const storage::GameDirectory& game,
                        const std::vector<storage::Generation>& generations,
                        const std::string& when) {
  const storage::Generation& generation = storage::chooseGeneration(game, generations, when);
  return {std::string(storage::generationsDirectory) + "/" + generation.name,
          storage::generationDirectory(game, generation), generation};
}

}  // namespace

bool DiffSide::has(std::string_view file) const {
  if (generation &&
      std::ranges::any_of(generation->files,
                          [&](const storage::GenerationFile& held) { return held.name == file; }))
    return true;
  return storage::locateDataFile(game, file, "diff").status.has_value();
}

DiffSides diffSides(const SubcommandRun& run) {
  const std::vector<storage::Generation> generations =
      storage::listGenerations(run.game, run.files);
  DiffSide before = generationSide(run.game, generations, run.choice.when);
  // Without a second WHEN the other side is run.game itself, and has() then goes by the directory
  // alone.
  if (!run.choice.secondWhen.empty())
    return {std::move(before), generationSide(run.game, generations, run.choice.secondWhen)};
  return {std::move(before), {"the files now", run.game, std::nullopt}};
}

}  // namespace cli
