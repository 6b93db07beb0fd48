// ordedit undo: puts back the old values of the change history's entries that the IDs name,
// record by record, through the save every tool makes (so the game's changes since to other
// values are kept, and the undo is itself in the history). A value that no longer holds what the
// entry made it is a conflict, left as it is unless --force. Putting back an alias renames the
// player's name-list line, or brings a deleted player back, or deletes one brought back.
#pragma once

#include "command_line.h"
#include "history_commands.h"

namespace ordedit {

int runUndo(const cli::SubcommandRun& run);

// What ordedit log shows of an entry, and which entries an alias names.
extern const cli::HistoryLog playerLog;

}  // namespace ordedit
