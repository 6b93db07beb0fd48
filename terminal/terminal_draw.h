// The bytes that take the real terminal from what it shows to the screen model: a pure
// function of the cells last sent, the model and the terminal's capabilities, so that one
// update goes out in one write and can be tested without a terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen.h"

namespace console {

// sixteen: a colour of its own for each PC colour (terminal colours 8-15 for the bright ones).
// eightAndBold: eight base colours, a bright foreground is its base colour in bold.
// monochrome: bold for a bright foreground, reverse for a background.
enum class ColourMode { sixteen, eightAndBold, monochrome };

// How the terminal takes the delays its capabilities ask for ($<n>, $<n*>, $<n/>).
struct Padding {
  bool normalDelays = false;  // every delay is sent, not only the mandatory ones ($<n/>)
  int baudRate = 0;           // the output speed, which sets how many pad characters a delay is
  char padCharacter = '\0';
  bool takesPadCharacters = true;  // false: a delay cannot be sent, and is left out
};

// Bounds on the delays of a terminfo string, which comes from outside (a TERM's compiled entry).
// Of the 1,800 entries of the terminfo database, the longest pause one string asks for is 5 s (a
// mandatory delay after a line feed; a scroll of 150 ms a line on 25 lines is 3.75 s), so one
// delay, also once multiplied by its lines, is held to twice that. A string's pad characters
// together are held to 64 KiB: 5 s is 64,000 of them at 115200 baud, so no real entry is cut
// at the speeds serial terminals run at.
constexpr int maxDelayMilliseconds = 10'000;
constexpr std::size_t maxPadCharacters = 65'536;

// `text` as the terminal is sent it: a delay becomes pad characters where the terminal needs
// it and is left out where not, as curses' own output does. `affectedLines` multiplies a
// delay given per line ($<n*>). Within the bounds above; the text itself is always kept.
std::string withPadding(std::string_view text, const Padding& padding, int affectedLines = 1);

// The terminfo strings of the terminal, taken at set-up. Strings it lacks are empty. Plain
// strings are ready to send (their padding done); the formats are for tiparm, and are padded
// once their parameters are filled in.
struct TerminalCapabilities {
  ColourMode colours = ColourMode::monochrome;
  bool unicode = false;  // the locale can show every glyph; otherwise ASCII stand-ins
  Padding padding;
  std::string clearScreen;
  std::string resetAttributes;  // sgr0: also the terminal's default colours
  std::string bold;
  std::string reverse;
  std::array<std::string, 16> foreground;  // by terminal colour (8 of them in eightAndBold)
  std::array<std::string, 8> background;
  std::string carriageReturn;
  std::string cursorLeftOne;
  std::string eraseToRowEnd;
  // Automatic margins off and on again, insert mode on and off, and one blank inserted.
  std::string marginsOff;
  std::string marginsOn;
  std::string insertModeOn;
  std::string insertModeOff;
  std::string insertPadding;  // sent after a character written in insert mode
  std::string insertCharacter;
  // Formats.
  std::string cursorAddress;     // row, column from 0
  std::string cursorRight;       // by a count
  std::string cursorLeft;        // by a count
  std::string cursorUp;          // by a count
  std::string cursorDown;        // by a count
  std::string eraseCharacters;   // a count of cells from the cursor
  std::string insertCharacters;  // a count of blanks at the cursor
  // An erase fills with the colour in force (without it, with the terminal's own default
  // colours, which the PC screen does not have).
  bool backgroundErase = false;
  // Writing the last column moves the cursor on to the next row: in the bottom-right cell
  // that would scroll the screen.
  bool automaticMargins = false;
};

// The colours and attributes in force; -1 for a colour not set since the last reset.
struct TerminalPen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const TerminalPen&) const = default;
};

// The pen in force and the cursor; a row or column of -1 is not known (after a write into
// the last column).
struct PenAndCursor {
  TerminalPen pen;
  int row = -1;  // from 0
  int column = -1;
};

// What the terminal shows of the model's rows, as far as the program knows.
struct TerminalShown {
  std::array<Cell, std::size_t{screenRows} * screenColumns> cells{};
  std::array<bool, screenRows> rowKnown{};  // false after a clear that left the terminal's own
                                            // colours: every cell of the row is drawn again
  PenAndCursor at;
};

// Appends the bytes that show the model's rows (those the terminal has of its `terminalRows`)
// and its cursor (the cursor row kept on the terminal), and records them in `shown`. Only
// cells that look different from before are sent: a blank only shows its background, so it
// is drawn in whatever foreground is in force (in monochrome, where a reversed blank shows
// its bold, its foreground counts too). Runs of blanks are erased where the terminal's erase
// gives them and that is shorter. The bottom-right cell is drawn without scrolling where the
// terminal allows it, and left out where it does not.
void appendUpdate(std::string& out, TerminalShown& shown, const Screen& model,
                  const TerminalCapabilities& terminal, int terminalRows);

// Appends a reset of the colours and a clear of the screen, and records them in `shown`.
// Where an erase fills with the colour in force, the clear is made in the PC's light grey on
// black, so that the cleared cells are black blanks that need not be sent again.
void appendClear(std::string& out, TerminalShown& shown, const TerminalCapabilities& terminal);

// A terminfo string with its parameters filled in; empty when the terminal lacks it.
std::string parameterised(const std::string& format, int first, int second = 0);

// The bytes that put the cursor at row, column (from 0), padded: for text drawn outside the
// model, such as a notice.
std::string cursorAddressBytes(const TerminalCapabilities& terminal, int row, int column);

// The visible bytes of a CP437 byte's glyph: UTF-8, or an ASCII stand-in outside a UTF-8 locale.
// Never a control character.
std::string glyphBytes(std::uint8_t byte, bool unicode);

}  // namespace console
