// ordedit check: a read-only consistency report of namelist.dat and players.dat.
#pragma once

#include "command_line.h"
#include "findings.h"

namespace ordedit {

// Reports every finding of the two files; throws FatalError when one cannot be read.
void checkPlayerFiles(const storage::GameDirectory& game, cli::FindingReport& report);

int runCheck(const cli::SubcommandRun& run);

}  // namespace ordedit
