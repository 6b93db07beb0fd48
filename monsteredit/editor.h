// The editor screen: one cycle reloads the level when asked, draws the list and the menu,
// reads one key and carries out its command.
#pragma once

#include "ordmon_state.h"

namespace ordmon {

void runEditorCycle(OrdmonState& state);

// Whether the last cycle's key was quit (q or Q); the program then ends.
bool quitChosen(const OrdmonState& state);

}  // namespace ordmon
