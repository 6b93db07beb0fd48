// ordmon undo: puts back the monsters that the change history's entries named by the IDs had
// before, level by level, through the save every tool makes (so another tool's changes since
// are merged, and the undo is itself in the history). A monster whose name is no longer what
// the entry made it is a conflict, left as it is unless --force: a name is put back at its
// number, a monster added is taken out again, one removed goes back after the last.
#pragma once

#include "command_line.h"
#include "history_commands.h"

namespace ordmon {

int runUndo(const cli::SubcommandRun& run);

// What ordmon log shows of an entry, and which entries a level names.
extern const cli::HistoryLog monsterLog;

}  // namespace ordmon
