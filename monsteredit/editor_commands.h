// The editor's one-key commands: add, delete, edit, save, next and previous level, quit.
#pragma once

#include <string>

#include "ordmon_state.h"

namespace ordmon {

// Carries out the command of the key, A to Z lower-cased; a key that names no command (an
// extended key among them) does nothing.
void carryOutCommand(OrdmonState& state, const std::string& key);

}  // namespace ordmon
