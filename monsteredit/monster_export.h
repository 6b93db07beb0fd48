// ordmon export: every level's monsters, one row a name (level, number, name), as CSV with a
// header row or as JSON lines; names as the UTF-8 of their CP437 bytes.
#pragma once

#include <string>

#include "command_line.h"
#include "report_output.h"

namespace ordmon {

// Loads all twelve levels as the editor does before writing anything. Throws FatalError.
void exportMonsters(const storage::GameDirectory& game, bool json, cli::ReportOutput& output);

int runExport(const cli::SubcommandRun& run);

}  // namespace ordmon
