// Operating-system commands. Only "copy SRC DST" is known, for two files of the game
// directory; it is carried out in-process as an exact, atomic copy, and no shell is ever
// started.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game_directory.h"

namespace storage {

// Runs the command line; gives the line that says what went wrong, if anything (the program goes
// on either way). The source is read as a data file (a trusted link followed), the copy written
// as a backup (a link at its name replaced, never followed).
std::optional<std::string> runCommand(const GameDirectory& game, std::string_view commandLine);

}  // namespace storage
