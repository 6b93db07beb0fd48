/*
 * Loads the levels of both sides in full, then compares them level by level and adds one line,
 * JSON or text, to the report for each difference. The lines are built from views into the two
 * level arrays, so diffMonsters holds both until the last level is done. Finishing the report is
 * left to its caller: runDiff does it and returns the result.
 */
#include "monster_diff.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "level_file.h"
#include "monster_changes.h"
#include "utf8.h"

namespace ordmon {

namespace {

using Levels = std::array<MonsterList, levelCount>;

Levels levelsOf(const cli::DiffSide& side) {
  Levels levels;
  // A level the side lacks keeps its default list, so all the other side's monsters at that level
  // come out as added or removed.
  for (int level = 1; level <= levelCount; ++level)
    if (side.has(levelFileName(level)))
      levels[static_cast<std::size_t>(level - 1)] = loadLevel(side.game, level).names;
  return levels;
}

// One difference at a number of a level: none before for a monster added, none after for one
// removed.
struct MonsterDifference {
  int level;
  int number;
  std::optional<std::string_view> before;
  std::optional<std::string_view> after;
  std::string_view change() const {
    // One of the two names must be there: with neither, this would answer "added".
    if (!before) return "added";
    return after ? "renamed" : "removed";
  }
};

std::string jsonLine(const MonsterDifference& difference) {
  // An absent name becomes null, which keeps it apart from an empty name, written as an empty
  // string.
  const auto nameOrNull = [](std::optional<std::string_view> name) {
    return name ? nlohmann::ordered_json(text::utf8FromCp437(*name))
                : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json object;
  object["file"] = levelFileName(difference.level);
  object["level"] = difference.level;
  object["number"] = difference.number;
  object["change"] = difference.change();
  object["old"] = nameOrNull(difference.before);
  object["new"] = nameOrNull(difference.after);
  return object.dump();
}

std::string textLine(const MonsterDifference& difference) {
  std::string line = std::string(levelFileName(difference.level)) + " number " +
                     std::to_string(difference.number) + ": " + std::string(difference.change());
  if (difference.before) line += " " + cli::quotedValue(*difference.before);
  // Only a rename has both names and so the arrow; a monster added or removed shows its one name
  // straight after the word.
  if (difference.before && difference.after) line += " ->";
  if (difference.after) line += " " + cli::quotedValue(*difference.after);
  return line;
}

void diffLevel(int level, const MonsterList& before, const MonsterList& after,
               cli::DiffReport& report) {
  for (const MonsterChange& change : monsterChanges(before, after)) {
    const MonsterDifference difference{level, change.number, change.before, change.after};
    report.add(report.json() ? jsonLine(difference) : textLine(difference));
  }
}

}  // namespace

void diffMonsters(const cli::DiffSides& sides, cli::DiffReport& report) {
  const Levels before = levelsOf(sides.before);
  const Levels after = levelsOf(sides.after);
  for (int level = 1; level <= levelCount; ++level) {
    const auto index = static_cast<std::size_t>(level - 1);
    diffLevel(level, before[index], after[index], report);
  }
}

int runDiff(const cli::SubcommandRun& run) {
  const cli::DiffSides sides = cli::diffSides(run);
  cli::ReportOutput output(run.choice.output);
  cli::DiffReport report(output, run.choice.json);
  diffMonsters(sides, report);
  return report.finish(sides);
}

}  // namespace ordmon
