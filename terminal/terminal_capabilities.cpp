/*
 * Turns the terminfo entry of the current terminal into the strings and flags that the drawing
 * code works with. Fixed strings have their delays turned into pad characters here, once, for the
 * present line speed. Strings that take parameters, apart from the colours, are kept as formats,
 * because their numbers are known only when a move or an erase is drawn. The curses names used
 * here read the terminal that setupterm selected, so it must run first.
 */
#include "terminal_capabilities.h"

#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

namespace console {

namespace {

// The output speeds termios knows, as baud rates.
constexpr std::array<std::pair<speed_t, int>, 30> baudRates{{
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
    {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
    {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
    {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
    {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
    {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
    {B3500000, 3500000}, {B4000000, 4000000},
}};

// Gives 0 when standard output is no terminal or its speed is not in the table; the pad count is a
// product with this rate, so no pad characters are sent then.
int outputBaudRate() {
  termios settings{};
  if (tcgetattr(STDOUT_FILENO, &settings) != 0) return 0;
  const speed_t speed = cfgetospeed(&settings);
  for (const auto& [code, baud] : baudRates)
    if (code == speed) return baud;
  return 0;
}

// A string capability's text; empty when the terminal lacks it or its entry cancels it.
std::string textOf(const char* capability) {
  // Terminfo marks a cancelled string with the pointer value -1, which must not be read as text.
  const char* cancelled = reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  return capability && capability != cancelled ? std::string(capability) : std::string();
}

ColourMode colourModeOf() {
  if (textOf(set_a_foreground).empty() || textOf(set_a_background).empty())
    return ColourMode::monochrome;
  // A terminal with 256 colours also counts as sixteen. A missing colour count is negative and
  // falls through to monochrome.
  if (max_colors >= 16) return ColourMode::sixteen;
  if (max_colors >= 8) return ColourMode::eightAndBold;
  return ColourMode::monochrome;
}

}  // namespace

Padding readPadding() {
  Padding padding;
  padding.baudRate = outputBaudRate();
  // As curses: delays only without XON/XOFF flow control, from the terminal's padding speed
  // on (at every speed where the entry names none), and not when the user asks for none.
  padding.normalDelays = !xon_xoff && padding_baud_rate != 0 &&
                         padding.baudRate >= padding_baud_rate &&
                         std::getenv("NCURSES_NO_PADDING") == nullptr;
  const std::string padCharacter = textOf(pad_char);
  // Only the first byte of the entry's pad string is used, and NUL when it has none.
  padding.padCharacter = padCharacter.empty() ? '\0' : padCharacter[0];
  padding.takesPadCharacters = !no_pad_char;
  return padding;
}

// Reads the line speed and the environment again on each call, unlike the capabilities below,
// which keep one Padding.
std::string paddedCapability(const char* capability) {
  return withPadding(textOf(capability), readPadding());
}

TerminalCapabilities readTerminalCapabilities(bool unicode) {
  TerminalCapabilities capabilities;
  capabilities.colours = colourModeOf();
  capabilities.unicode = unicode;
  capabilities.padding = readPadding();
  const auto padded = [&](const char* capability) {
    return withPadding(textOf(capability), capabilities.padding);
  };
  // A delay marked * grows with the lines affected: 2 ms per line on 24 lines is 48 ms, which at
  // 9600 baud gives 48 * 9600 / 9000 = 51 pad characters. The text area's height stands in when
  // the entry names no line count.
  capabilities.clearScreen =
      withPadding(textOf(clear_screen), capabilities.padding, lines > 0 ? lines : textAreaRows);
  capabilities.resetAttributes = padded(exit_attribute_mode);
  capabilities.bold = padded(enter_bold_mode);
  capabilities.reverse = padded(enter_reverse_mode);
  if (capabilities.colours != ColourMode::monochrome) {
    // In the eight-colour mode entries 8-15 stay unset: penFor shows a bright colour there as its
    // dark one with bold, and never asks for them.
    const int colours = capabilities.colours == ColourMode::sixteen ? 16 : 8;
    for (int colour = 0; colour < colours; ++colour)
      capabilities.foreground[static_cast<std::size_t>(colour)] =
          withPadding(parameterised(textOf(set_a_foreground), colour), capabilities.padding);
    // Cell backgrounds run only from 0 to 7, so eight are enough in both colour modes.
    for (int colour = 0; colour < 8; ++colour)
      capabilities.background[static_cast<std::size_t>(colour)] =
          withPadding(parameterised(textOf(set_a_background), colour), capabilities.padding);
  }
  capabilities.carriageReturn = padded(carriage_return);
  capabilities.cursorLeftOne = padded(cursor_left);
  capabilities.eraseToRowEnd = padded(clr_eol);
  capabilities.marginsOff = padded(exit_am_mode);
  capabilities.marginsOn = padded(enter_am_mode);
  capabilities.insertModeOn = padded(enter_insert_mode);
  capabilities.insertModeOff = padded(exit_insert_mode);
  capabilities.insertPadding = padded(insert_padding);
  capabilities.insertCharacter = padded(insert_character);
  // From here to insertCharacters the formats are stored raw; the drawing code fills in the
  // numbers first and pads the result.
  capabilities.cursorAddress = textOf(cursor_address);
  capabilities.cursorRight = textOf(parm_right_cursor);
  capabilities.cursorLeft = textOf(parm_left_cursor);
  capabilities.cursorUp = textOf(parm_up_cursor);
  capabilities.cursorDown = textOf(parm_down_cursor);
  capabilities.eraseCharacters = textOf(erase_chars);
  capabilities.insertCharacters = textOf(parm_ich);
  // Decides whether coloured blanks may be erased instead of written, and whether a clear leaves
  // the rows in a known state.
  capabilities.backgroundErase = back_color_erase;
  capabilities.automaticMargins = auto_right_margin;
  return capabilities;
}

}  // namespace console
