// The player list screen, the first screen of every turn of the main loop.
#pragma once

#include <optional>

#include "state.h"

namespace ordedit {

// Shows the list and asks for a number. Gives the chosen entry, or nothing for 0 (end the
// program). Sets selectedEntry. The number after the last entry opens the deleted accounts.
std::optional<NameEntry> showPlayerList(EditorState& state);

}  // namespace ordedit
