// ordedit export: every record of players.dat with its number, whether it is deleted, the real
// name of the name-list entry that opens it, its eighteen fields and its status sub-fields by
// name, as CSV with a header row or as JSON lines; texts as the UTF-8 of their CP437 bytes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "report_output.h"

namespace ordedit {

// The columns before the record's own fields, and the JSON object that holds the status values.
inline constexpr std::array<std::string_view, 3> leadingColumns{"record", "deleted", "bbsName"};
inline constexpr std::string_view statusObject = "status";

// The header row of the CSV form: every column in order.
std::vector<std::string> exportHeader();

// CSV with cells a spreadsheet would take for a formula marked as text (text::CsvCells).
enum class ExportForm { csv, spreadsheetCsv, json };

// Streams the records in blocks: memory stays the same whatever the file's size. Throws
// FatalError.
void exportPlayers(const storage::GameDirectory& game, ExportForm form, cli::ReportOutput& output);

int runExport(const cli::SubcommandRun& run);

}  // namespace ordedit
