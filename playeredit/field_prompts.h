// The field commands on an edit screen: each asks for its answer on the rows below the command
// prompt, hands it to its rule, and stores the value or shows the refusal as the command does.
// They change memory only; saving is the quit command's.
#pragma once

#include "field_commands.h"
#include "state.h"

namespace ordedit {

// What one visit of an edit screen keeps besides the record itself: the unpacked status
// string, whether the alias changed, and the number of the record on screen.
struct PlayerEdit {
  StatusFields status;
  bool aliasChanged = false;
  long recordNumber = 0;
};

// Runs the command on currentPlayer and the visit's status string.
void runFieldCommand(const FieldCommand& command, EditorState& state, PlayerEdit& edit);

}  // namespace ordedit
