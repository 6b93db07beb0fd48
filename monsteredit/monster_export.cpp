#include "monster_export.h"

#include <array>
#include <nlohmann/json.hpp>
#include <vector>

#include "csv.h"
#include "level_file.h"
#include "utf8.h"

namespace ordmon {

void exportMonsters(const storage::GameDirectory& game, bool json, cli::ReportOutput& output,
                    text::CsvCells cells) {
  std::vector<MonsterList> levels;
  for (int level = 1; level <= levelCount; ++level) levels.push_back(loadLevel(game, level).names);
  std::string text;
  if (!json)
    text::appendCsvRow(text, std::array<std::string, 3>{std::string(monsterColumns[0]),
                                                        std::string(monsterColumns[1]),
                                                        std::string(monsterColumns[2])});
  for (int level = 1; level <= levelCount; ++level) {
    const MonsterList& list = levels[static_cast<std::size_t>(level - 1)];
    for (int number = 1; number <= list.monsterCount; ++number) {
      const std::string name =
          text::utf8FromCp437(list.names[static_cast<std::size_t>(number - 1)]);
      if (json) {
        nlohmann::ordered_json object;
        object[monsterColumns[0]] = level;
        object[monsterColumns[1]] = number;
        object[monsterColumns[2]] = name;
        text += object.dump();
        text += '\n';
      } else {
        text::appendCsvRow(
            text, std::array<std::string, 3>{std::to_string(level), std::to_string(number), name},
            cells);
      }
    }
  }
  output.write(text);
  output.finish();
}

int runExport(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  exportMonsters(run.game, run.choice.json, output,
                 run.choice.spreadsheet ? text::CsvCells::spreadsheetSafe : text::CsvCells::exact);
  return 0;
}

}  // namespace ordmon
