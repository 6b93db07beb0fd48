// ordedit set: changes fields of one player from a script, by the rules of the edit screen's
// field commands and through the edit screen's save.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "state.h"

namespace ordedit {

// One call's changes to a player, applied to state.currentPlayer (loaded first) and `status`.
struct PlayerChange {
  PlayerRecord before;
  StatusFields status;                // as changed
  std::vector<std::string> refusals;  // "FIELD: reason"; none when every value was taken
  bool changesSomething = false;
};

// ALIAS FIELD=VALUE ...: loads the player that the name-list entry of ALIAS opens and applies
// each value (fields named as export prints them, values in UTF-8) by its field command's
// rule, in order. A value equal to the one held changes nothing and is never refused. Throws
// FatalError for arguments that name no player or no field.
PlayerChange changePlayer(EditorState& state, const std::vector<std::string>& arguments);

// All the values or none: prints the record with each change; --dry-run writes nothing, else
// the files are backed up as at a start and the player is saved as the edit screen saves it.
// Gives 0, or 1 when a value was refused.
int runSet(const cli::SubcommandRun& run);

}  // namespace ordedit
