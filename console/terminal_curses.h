// Opening and closing the real terminal, around the two functions of terminal.h.
#pragma once

#include <string>

namespace console {

// Catches the stop signals (INT, TERM, HUP, QUIT, PIPE: they only set a flag, and the next
// wait for a key throws Interrupted) and puts the terminal in full-screen mode. On failure
// gives false with the reason in `error` and leaves the terminal as it was.
bool openTerminal(std::string& error);

// Gives the terminal back as it was found: normal screen, modes and cursor.
void closeTerminal();

}  // namespace console
