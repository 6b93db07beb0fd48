// ordedit diff: what differs between a backup generation and the files now, or between two
// generations: each changed field of a player (a record of players.dat, by its number; its
// status values by their export names), players added, removed, renamed and deleted, and the
// name-list entries added or removed. Read-only.
#pragma once

#include "command_line.h"
#include "diff_report.h"
#include "diff_sides.h"

namespace ordedit {

// Reports every difference from `sides.before` to `sides.after`, players.dat in one pass over
// both files, record by record: memory stays the same whatever their size. A file that a side
// lacks reads as empty. Throws FatalError for a file that cannot be read.
void diffPlayerFiles(const cli::DiffSides& sides, cli::DiffReport& report);

int runDiff(const cli::SubcommandRun& run);

}  // namespace ordedit
