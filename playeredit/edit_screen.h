// The player edit screen: every value of one player and the one-key commands that change them.
#pragma once

#include <string>

#include "state.h"

namespace ordedit {

// Finds the player by alias, shows the screen and runs commands until the operator quits.
void editPlayer(EditorState& state, const std::string& alias, const std::string& bbsName);

}  // namespace ordedit
