// ORDEDIT, the player editor, as a whole program.
#pragma once

namespace ordedit {

inline constexpr const char* moduleName = "ORDEDIT";

// Runs the player editor on the current console; gives the exit status.
int runOrdedit();

}  // namespace ordedit
