// The bytes that take the real terminal from what it shows to the screen model: a pure
// function of the cells last sent, the model and the terminal's capabilities, so that one
// update goes out in one write and can be tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen.h"

namespace console {

// sixteen: a colour of its own for each PC colour (terminal colours 8-15 for the bright ones).
// eightAndBold: eight base colours, a bright foreground is its base colour in bold.
// monochrome: bold for a bright foreground, reverse for a background.
enum class ColourMode { sixteen, eightAndBold, monochrome };

// The terminfo strings of the terminal, taken at set-up. Strings it lacks are empty; the
// cursor moves are formats for tiparm.
struct TerminalCapabilities {
  ColourMode colours = ColourMode::monochrome;
  bool unicode = false;  // the locale can show every glyph; otherwise ASCII stand-ins
  std::string clearScreen;
  std::string resetAttributes;  // sgr0: also the terminal's default colours
  std::string bold;
  std::string reverse;
  std::array<std::string, 16> foreground;  // by terminal colour (8 of them in eightAndBold)
  std::array<std::string, 8> background;
  std::string cursorAddress;  // row, column from 0
  std::string cursorRight;    // by a count
  std::string cursorLeft;     // by a count
  std::string cursorUp;       // by a count
  std::string cursorDown;     // by a count
  std::string carriageReturn;
  // Writing the bottom-right cell of the terminal scrolls it (automatic margins without the
  // wait at the end of the row): that cell is left out when it is a cell of the model.
  bool lastCellScrolls = false;
};

// The colours and attributes in force; -1 for a colour not set since the last reset.
struct TerminalPen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const TerminalPen&) const = default;
};

// What the terminal shows of rows 1-24, as far as the program knows.
struct TerminalShown {
  std::array<Cell, std::size_t{textAreaRows} * screenColumns> cells{};
  bool cellsKnown = false;  // false after a clear: every cell is drawn again
  TerminalPen pen;
  int cursorRow = -1;  // from 0; -1 when unknown (after a write into the last column)
  int cursorColumn = -1;
};

// Appends the bytes that show the model's rows 1-24 and its cursor, with `terminalRows` rows
// on the terminal (the cursor row is kept on it), and records them in `shown`. A blank is
// drawn in the foreground of the cell before it on its row, so that what is drawn depends only
// on what can be seen; only cells drawn differently from before are sent, a colour only where
// it differs from the one in force, and the colours stay as the last cell left them.
void appendUpdate(std::string& out, TerminalShown& shown, const Screen& model,
                  const TerminalCapabilities& terminal, int terminalRows);

// Appends a reset of the colours and a clear of the screen, and records them in `shown`.
void appendClear(std::string& out, TerminalShown& shown, const TerminalCapabilities& terminal);

// A terminfo string with its parameters filled in; empty when the terminal lacks it.
std::string parameterised(const std::string& format, int first, int second = 0);

// The visible bytes of a CP437 byte's glyph: UTF-8, or an ASCII stand-in outside a UTF-8 locale.
// Never a control character.
std::string glyphBytes(std::uint8_t byte, bool unicode);

}  // namespace console
