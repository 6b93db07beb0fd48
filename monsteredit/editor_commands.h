// The editor's one-key commands: add, delete, edit, save, next and previous level, quit.
#pragma once

#include <string>

#include "ordmon_state.h"

namespace ordmon {

// The key with A to Z lower-cased, or '\0' for an extended key (NUL + scan code).
char commandLetter(const std::string& key);

// Carries out the command of the key; a key that names no command does nothing.
void carryOutCommand(OrdmonState& state, const std::string& key);

}  // namespace ordmon
