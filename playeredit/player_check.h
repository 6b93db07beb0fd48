// ordedit check: a read-only consistency report of namelist.dat and players.dat.
#pragma once

#include "command_line.h"
#include "findings.h"

namespace ordedit {

// Reports every finding of the two files; throws FatalError when one cannot be read.
void checkPlayerFiles(const console::GameDirectory& game, console::FindingReport& report);

int runCheck(const console::SubcommandRun& run);

}  // namespace ordedit
