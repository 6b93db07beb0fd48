#include "monster_export.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "csv.h"
#include "json_text.h"
#include "level_file.h"

namespace ordmon {

namespace {

void putCsvRow(cli::ReportOutput& output, std::string_view level, std::string_view number,
               std::string_view name) {
  text::CsvRow row(output.room(text::csvCellRoom(level.size()) + text::csvCellRoom(number.size()) +
                               text::csvCellRoom(name.size()) + text::csvRowEndRoom));
  row.cell(level);
  row.cell(number);
  row.cell(name);
  output.commit(row.end());
}

void putJsonLine(cli::ReportOutput& output, std::string_view level, std::string_view number,
                 std::string_view name) {
  constexpr std::array<std::string_view, 4> around{R"({"level":)", R"(,"number":)", R"(,"name":)",
                                                   "}\n"};
  std::size_t room = level.size() + number.size() + text::jsonStringRoom(name.size());
  for (const std::string_view part : around) room += part.size();
  const auto put = [](char* at, std::string_view part) {
    return std::copy(part.begin(), part.end(), at);
  };
  char* at = put(output.room(room), around[0]);
  at = put(put(at, level), around[1]);
  at = put(put(at, number), around[2]);
  output.commit(put(text::putJsonString(at, name), around[3]));
}

}  // namespace

void exportMonsters(const storage::GameDirectory& game, bool json, cli::ReportOutput& output) {
  std::vector<MonsterList> levels;
  for (int level = 1; level <= levelCount; ++level) levels.push_back(loadLevel(game, level).names);
  if (!json) {
    std::string header;
    text::appendCsvRow(header, std::array<std::string, 3>{"level", "number", "name"});
    output.write(header);
  }
  const auto putRow = json ? putJsonLine : putCsvRow;
  for (int level = 1; level <= levelCount; ++level) {
    const MonsterList& list = levels[static_cast<std::size_t>(level - 1)];
    for (int number = 1; number <= list.monsterCount; ++number)
      putRow(output, std::to_string(level), std::to_string(number),
             list.names[static_cast<std::size_t>(number - 1)]);
  }
  output.finish();
}

int runExport(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  exportMonsters(run.game, run.choice.json, output);
  return 0;
}

}  // namespace ordmon
