// Operating-system commands. Only "copy SRC DST" is known, for two files of the game
// directory; it is carried out in-process as an exact, atomic copy, and no shell is ever
// started.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game_directory.h"

namespace storage {

struct CommandOutcome {
  std::optional<std::string> problem;  // the line that says what went wrong, if anything
  // The copy took its name by a rename: a new file that no later write goes into (a backup
  // with a second name is always replaced, never written in place).
  bool renamedIntoPlace = false;
};

// Runs the command line; the program goes on whatever the outcome. The source is read as a
// data file (a trusted link followed), the copy written as a backup (a link at its name
// replaced, never followed), in the kernel where it can. A copy renamed into place is whole
// under its name; the name lasts through a power cut once syncBackupNames has run.
CommandOutcome runCommand(const GameDirectory& game, std::string_view commandLine);

// Syncs the game directory once for every copy that runCommand renamed into place. A failed
// sync is no error: each backup is whole under its name, the old one or the new.
void syncBackupNames(const GameDirectory& game);

}  // namespace storage
