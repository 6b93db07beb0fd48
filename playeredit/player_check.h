// ordedit check: a read-only consistency report of namelist.dat and players.dat.
#pragma once

#include <string_view>
#include <vector>

#include "command_line.h"
#include "findings.h"

namespace ordedit {

// Reports every finding of the two files; throws FatalError when one cannot be read.
void checkPlayerFiles(const storage::GameDirectory& game, cli::FindingReport& report);

// The findings of check on the shape of namelist.dat or players.dat given as `bytes`: name-list
// lines that do not read back as one entry each, and a partial last record (cli::ShapeCheck).
std::vector<cli::Finding> checkPlayerFileShape(std::string_view name, std::string_view bytes);

int runCheck(const cli::SubcommandRun& run);

}  // namespace ordedit
