// ordmon check: a read-only consistency report of the twelve level files.
#pragma once

#include "command_line.h"
#include "findings.h"

namespace ordmon {

// Reports every finding of the level files; throws FatalError when one cannot be read.
void checkLevelFiles(const storage::GameDirectory& game, cli::FindingReport& report);

int runCheck(const cli::SubcommandRun& run);

}  // namespace ordmon
