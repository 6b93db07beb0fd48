// ordmon check: a read-only consistency report of the twelve level files.
#pragma once

#include "command_line.h"
#include "findings.h"

namespace ordmon {

// Reports every finding of the level files; throws FatalError when one cannot be read.
void checkLevelFiles(const console::GameDirectory& game, console::FindingReport& report);

int runCheck(const console::SubcommandRun& run);

}  // namespace ordmon
