/*
 * Copies the current terminal's terminfo entry into a TerminalCapabilities value. The curses
 * macros read whichever terminal is current, so one must be set up before the call. The colour
 * mode is settled first, as it decides which colour strings are built.
 */
#include "terminal_capabilities.h"

#include <curses.h>
#include <term.h>

#include <cstddef>
#include <string>

namespace console {

namespace {

// An absent capability is a null pointer, which becomes empty text here.
std::string textOf(const char* capability) {
  return capability ? std::string(capability) : std::string();
}

ColourMode colourModeOf() {
  if (!set_a_foreground || !set_a_background) return ColourMode::monochrome;
  // An absent count is negative and falls through to monochrome; 256 gives sixteen, 8 gives
  // eightAndBold.
  if (max_colors >= 16) return ColourMode::sixteen;
  if (max_colors >= 8) return ColourMode::eightAndBold;
  return ColourMode::monochrome;
}

}  // namespace

TerminalCapabilities readTerminalCapabilities(bool unicode) {
  TerminalCapabilities capabilities;
  capabilities.colours = colourModeOf();
  capabilities.unicode = unicode;
  capabilities.clearScreen = textOf(clear_screen);
  capabilities.resetAttributes = textOf(exit_attribute_mode);
  capabilities.bold = textOf(enter_bold_mode);
  capabilities.reverse = textOf(enter_reverse_mode);
  if (capabilities.colours != ColourMode::monochrome) {
    const int colours = capabilities.colours == ColourMode::sixteen ? 16 : 8;
    for (int colour = 0; colour < colours; ++colour)
      capabilities.foreground[static_cast<std::size_t>(colour)] =
          parameterised(textOf(set_a_foreground), colour);
    // Backgrounds stop at 8 even in sixteen mode.
    for (int colour = 0; colour < 8; ++colour)
      capabilities.background[static_cast<std::size_t>(colour)] =
          parameterised(textOf(set_a_background), colour);
  }
  // The cursor movements are copied with their parameters still unexpanded.
  capabilities.cursorAddress = textOf(cursor_address);
  capabilities.cursorRight = textOf(parm_right_cursor);
  capabilities.cursorLeft = textOf(parm_left_cursor);
  capabilities.cursorUp = textOf(parm_up_cursor);
  capabilities.cursorDown = textOf(parm_down_cursor);
  capabilities.carriageReturn = textOf(carriage_return);
  // With the newline glitch, the wrap after the last column is held back, so filling the bottom
  // right cell does not scroll.
  capabilities.lastCellScrolls = auto_right_margin && !eat_newline_glitch;
  return capabilities;
}

}  // namespace console
