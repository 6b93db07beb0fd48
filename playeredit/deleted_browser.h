// The deleted accounts browser: finds the records marked DELETED2, shows them one at a time,
// and brings a player back into the name list and the game.
#pragma once

#include "state.h"

namespace ordedit {

void browseDeletedPlayers(EditorState& state);

}  // namespace ordedit
