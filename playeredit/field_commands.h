// The edit screens' commands that change one value of the player: the status flags and
// counters, and the record's fields. They change memory only; saving is the quit command's.
#pragma once

#include <string>
#include <string_view>

#include "state.h"

namespace ordedit {

// What one visit of an edit screen changes besides the record itself.
struct PlayerEdit {
  StatusFields status;
  bool aliasChanged = false;
};

// Runs the field command of `key` ("1"-"9", "f", "n", "i", "g", "k", "x", "c", "w", "d",
// "b", "u", "a", "o", "h", "s", "p", "e") on the player; any other key does nothing.
void runFieldCommand(std::string_view key, PlayerRecord& player, PlayerEdit& edit);

// Asks with "? " only (the caller's prompt is already shown) until a number between low and
// high comes; gives its number text with every space removed.
std::string askNumberInRange(float low, float high);

}  // namespace ordedit
