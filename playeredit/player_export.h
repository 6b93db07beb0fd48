// ordedit export: every record of players.dat with its number, whether it is deleted, the real
// name of the name-list entry that opens it, its eighteen fields and its status sub-fields by
// name, as CSV with a header row or as JSON lines; texts as the UTF-8 of their CP437 bytes.
#pragma once

#include <string>

#include "command_line.h"
#include "report_output.h"

namespace ordedit {

enum class ExportForm { csv, json };

// Streams the records in blocks: memory stays the same whatever the file's size. Throws
// FatalError.
void exportPlayers(const storage::GameDirectory& game, ExportForm form, cli::ReportOutput& output);

int runExport(const cli::SubcommandRun& run);

}  // namespace ordedit
