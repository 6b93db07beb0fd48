// The seam between the console and whatever shows it: the real terminal in the programs,
// a scripted terminal in tests. Exactly one implementation is linked into each binary.
#pragma once

#include <deque>
#include <string>

#include "screen.h"

namespace console {

// Show the screen model to the user. Called before every wait for a key.
void terminalPresent(const Screen& screen);

// Append the keys the user has typed to `keys`. With `wait` set, block until there is at
// least one; without it, return at once. Throws `Interrupted` when an end signal arrived.
void terminalFetchKeys(std::deque<std::string>& keys, bool wait);

// A signal that ends the program (INT, TERM, HUP, QUIT, PIPE, and every other one whose default
// action ends a process, the faults aside) seen while waiting for a key.
struct Interrupted {
  int signalNumber;
};

}  // namespace console
