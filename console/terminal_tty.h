// Opening and closing the real terminal, around the two functions of terminal.h. How the
// terminal is owned, taken and given back is told at the top of terminal_tty.cpp.
#pragma once

#include <string>

namespace console {

// Catches the signals (terminal_signals.h), reads the terminal's description and takes the
// terminal: the program's line settings, the alternate screen, the cursor shown. On failure
// gives false with the reason in `error` and leaves the terminal as it was.
bool openTerminal(std::string& error);

// Gives the terminal back as it was found: normal screen, line settings and cursor.
void closeTerminal();

}  // namespace console
