// ordmon export: every level's monsters, one row a name (level, number, name), as CSV with a
// header row or as JSON lines; names as the UTF-8 of their CP437 bytes.
#pragma once

#include <string>

#include "command_line.h"
#include "report_output.h"

namespace ordmon {

// Loads all twelve levels as the editor does before writing anything. Throws FatalError.
void exportMonsters(const console::GameDirectory& game, bool json, console::ReportOutput& output);

int runExport(const console::SubcommandRun& run);

}  // namespace ordmon
