// ordmon diff: what differs between a backup generation and the level files now, or between
// two generations: per level, the monsters added, removed or renamed, by number (a name at the
// same number that differs is a rename). Read-only.
#pragma once

#include "command_line.h"
#include "diff_report.h"
#include "diff_sides.h"

namespace ordmon {

// Reports every difference from `sides.before` to `sides.after`, after reading all twelve
// levels of both. A level file that a side lacks reads as a level without monsters. Throws
// FatalError for a file that cannot be read.
void diffMonsters(const cli::DiffSides& sides, cli::DiffReport& report);

int runDiff(const cli::SubcommandRun& run);

}  // namespace ordmon
