// ordmon export: every level's monsters, one row a name (level, number, name), as CSV with a
// header row or as JSON lines; names as the UTF-8 of their CP437 bytes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "command_line.h"
#include "csv.h"
#include "report_output.h"

namespace ordmon {

// The columns, as the CSV header and the JSON names have them.
inline constexpr std::array<std::string_view, 3> monsterColumns{"level", "number", "name"};

// Loads all twelve levels as the editor does before writing anything. Throws FatalError.
void exportMonsters(const storage::GameDirectory& game, bool json, cli::ReportOutput& output,
                    text::CsvCells cells = text::CsvCells::exact);

int runExport(const cli::SubcommandRun& run);

}  // namespace ordmon
