/*
 * Loads the levels, then writes one row for each monster, by level and then by number. Each row is
 * built in place: a function asks the output for room for the longest the row can get, writes into
 * it and commits the end it reached. The row functions share no state but the output, and
 * exportMonsters finishes that once after the last row.
 */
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

void putCsvRow(cli::ReportOutput& output, text::CsvCells cells,
               const std::array<std::string_view, 3>& values) {
  // The room must cover the row at its longest, since the cells are written straight into it;
  // commit then takes only what was used.
  std::size_t room = text::csvRowEndRoom;
  for (const std::string_view value : values) room += text::csvCellRoom(value.size());
  text::CsvRow row(output.room(room), cells);
  for (const std::string_view value : values) row.cell(value);
  output.commit(row.end());
}

// Returns the end of what it wrote, so calls can be nested, the innermost writing first. It checks
// no bounds: the caller must have asked for enough room.
char* put(char* at, std::string_view text) {
  return std::copy(text.begin(), text.end(), at);
}

// A member's name with the text before it and the colon after it.
char* putMember(char* at, std::string_view before, std::string_view column) {
  return put(put(put(at, before), column), "\":");
}

// The level and number as numbers, the name as a string.
void putJsonLine(cli::ReportOutput& output, const std::array<std::string_view, 3>& values) {
  // The 14 bytes of a line that never change. For level 1, number 2 and a name of 3 bytes, the
  // loop adds 15 for the column names and 5 for the values, 34 in all besides the room for the
  // name as a JSON string. The name's length is thus counted twice, which only makes the room
  // larger.
  constexpr std::size_t around = std::string_view("{\"\":,\"\":,\"\":}\n").size();
  std::size_t room = around + text::jsonStringRoom(values[2].size());
  for (std::size_t i = 0; i < values.size(); ++i)
    room += monsterColumns[i].size() + values[i].size();
  char* at = put(putMember(output.room(room), "{\"", monsterColumns[0]), values[0]);
  at = put(putMember(at, ",\"", monsterColumns[1]), values[1]);
  at = text::putJsonString(putMember(at, ",\"", monsterColumns[2]), values[2]);
  output.commit(put(at, "}\n"));
}

}  // namespace

void exportMonsters(const storage::GameDirectory& game, bool json, cli::ReportOutput& output,
                    text::CsvCells cells) {
  // A level that fails to load throws here, before even the header is out.
  std::vector<MonsterList> levels;
  for (int level = 1; level <= levelCount; ++level) levels.push_back(loadLevel(game, level).names);
  if (!json) {
    std::string header;
    text::appendCsvRow(header, std::array<std::string, 3>{std::string(monsterColumns[0]),
                                                          std::string(monsterColumns[1]),
                                                          std::string(monsterColumns[2])});
    output.write(header);
  }
  for (int level = 1; level <= levelCount; ++level) {
    const MonsterList& list = levels[static_cast<std::size_t>(level - 1)];
    // The row holds only views, so the number texts need variables that outlive the call that
    // writes it.
    const std::string levelText = std::to_string(level);
    for (int number = 1; number <= list.monsterCount; ++number) {
      const std::string numberText = std::to_string(number);
      const std::array<std::string_view, 3> values{
          levelText, numberText, list.names[static_cast<std::size_t>(number - 1)]};
      if (json)
        putJsonLine(output, values);
      else
        putCsvRow(output, cells, values);
    }
  }
  output.finish();
}

int runExport(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  exportMonsters(run.game, run.choice.json, output,
                 run.choice.spreadsheet ? text::CsvCells::spreadsheetSafe : text::CsvCells::exact);
  return 0;
}

}  // namespace ordmon
