// What the terminal can do, read from its terminfo description (setupterm must have run).
#pragma once

#include "terminal_draw.h"

namespace console {

// The capabilities of the terminal set up by setupterm; `unicode` says whether the locale can
// show every glyph.
TerminalCapabilities readTerminalCapabilities(bool unicode);

}  // namespace console
