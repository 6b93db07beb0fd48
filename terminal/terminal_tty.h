// Opening and closing the real terminal, around the two functions of terminal.h. How the
// terminal is owned, taken and given back is told at the top of terminal_tty.cpp.
#pragma once

#include <string>
#include <string_view>

namespace console {

// Catches the signals (terminal_signals.h), reads the terminal's description and takes the
// terminal: the program's line settings, the alternate screen, the cursor shown. On failure
// gives false with the reason in `error` and leaves the terminal as it was.
bool openTerminal(std::string& error);

// Gives the terminal back as it was found: normal screen, line settings and cursor.
void closeTerminal();

// `text` as the screen shows it, every byte as its glyph (never a control character): for text
// written to the terminal outside the screen model. Valid once openTerminal has succeeded.
std::string visibleText(std::string_view text);

}  // namespace console
