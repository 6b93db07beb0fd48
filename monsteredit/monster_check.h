// ordmon check: a read-only consistency report of the twelve level files.
#pragma once

#include <string_view>
#include <vector>

#include "command_line.h"
#include "findings.h"

namespace ordmon {

// Reports every finding of the level files; throws FatalError when one cannot be read.
void checkLevelFiles(const storage::GameDirectory& game, cli::FindingReport& report);

// The findings of check on the shape of a level file given as `bytes`: a count line that does
// not read, or does not match the names, or asks for more than the editor takes; more names
// than it takes (cli::ShapeCheck). An empty name is no fault of the shape.
std::vector<cli::Finding> checkLevelFileShape(std::string_view name, std::string_view bytes);

int runCheck(const cli::SubcommandRun& run);

}  // namespace ordmon
