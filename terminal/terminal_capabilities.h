// What the terminal can do, read from its terminfo description (setupterm must have run).
#pragma once

#include "terminal_draw.h"

namespace console {

// The capabilities of the terminal set up by setupterm; `unicode` says whether the locale can
// show every glyph.
TerminalCapabilities readTerminalCapabilities(bool unicode);

// How the terminal set up by setupterm takes delays, at the output speed of standard output.
Padding readPadding();

// A capability of the terminal set up by setupterm, as it is sent (its delays done); empty
// when the terminal lacks it. For the strings that do not go through an update: those of the
// set-up and of the way out. A format's output is padded by withPadding(..., readPadding()).
std::string paddedCapability(const char* capability);

}  // namespace console
