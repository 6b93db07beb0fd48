// ORDMON, the monster editor, as a whole program.
#pragma once

namespace ordmon {

inline constexpr const char* moduleName = "ORDMON";

// Runs the monster editor on the current console; gives the exit status.
int runOrdmon();

}  // namespace ordmon
