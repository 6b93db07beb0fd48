#include "terminal_draw.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "glyphs.h"

namespace console {

namespace {

// PC colours 0-7 as terminal colours; the table is its own inverse.
constexpr std::array<int, 8> terminalColours{0, 4, 2, 6, 1, 5, 3, 7};
constexpr int brightBit = 8;

// Visible ASCII for the glyphs of bytes 0x00-0x1F, 0x7F and 0x80-0xFF, for a locale that cannot
// show them.
constexpr char houseStandIn = '^';
constexpr std::string_view lowStandIns = " oo****.#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view highStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(lowStandIns.size() == 0x20 && highStandIns.size() == 0x80);

// A blank in colour shows only its background, so it can be drawn in any foreground (not so
// in monochrome, where a blank with a background is reversed and its bold shows).
bool isBlank(const Cell& cell) {
  constexpr std::uint8_t nul = 0x00;
  constexpr std::uint8_t nonBreakingSpace = 0xFF;
  return cell.ch == ' ' || cell.ch == nul || cell.ch == nonBreakingSpace;
}

using Row = std::array<Cell, screenColumns>;

// A row as it is drawn: a blank in the foreground of the cell before it (blanks at the start
// in that of the row's first other cell), so that a space between two words in one colour
// costs no colour change, and what is drawn depends only on what can be seen (the console
// leaves blanks in whatever colour is in force).
Row drawnRow(const Screen& model, int row, ColourMode colours) {
  Row cells;
  std::copy_n(&cellAt(model, row, 1), screenColumns, cells.begin());
  if (colours == ColourMode::monochrome) return cells;
  const auto firstOther = std::ranges::find_if(cells, [](const Cell& c) { return !isBlank(c); });
  std::uint8_t foreground = firstOther == cells.end() ? Cell{}.fg : firstOther->fg;
  for (Cell& cell : cells) {
    if (isBlank(cell)) cell.fg = foreground;
    foreground = cell.fg;
  }
  return cells;
}

// Two drawn cells that show the same (blanks differ only in their byte).
bool drawnAlike(const Cell& a, const Cell& b) {
  return a.fg == b.fg && a.bg == b.bg && (a.ch == b.ch || (isBlank(a) && isBlank(b)));
}

TerminalPen penFor(const Cell& cell, ColourMode colours) {
  TerminalPen pen;
  const bool bright = (cell.fg & brightBit) != 0;
  switch (colours) {
    case ColourMode::sixteen:
      pen.foreground = terminalColours[cell.fg & 7] + (cell.fg & brightBit);
      pen.background = terminalColours[cell.bg & 7];
      break;
    case ColourMode::eightAndBold:
      pen.foreground = terminalColours[cell.fg & 7];
      pen.background = terminalColours[cell.bg & 7];
      pen.bold = bright;
      break;
    case ColourMode::monochrome:
      pen.bold = bright;
      pen.reverse = cell.bg != 0;
      break;
  }
  return pen;
}

// An attribute is turned off only by the reset, which takes the colours with it.
void appendPen(std::string& out, TerminalPen& pen, const TerminalPen& next,
               const TerminalCapabilities& terminal) {
  if ((pen.bold && !next.bold) || (pen.reverse && !next.reverse)) {
    out += terminal.resetAttributes;
    pen = {};
  }
  if (next.foreground >= 0 && next.foreground != pen.foreground)
    out += terminal.foreground[static_cast<std::size_t>(next.foreground)];
  if (next.background >= 0 && next.background != pen.background)
    out += terminal.background[static_cast<std::size_t>(next.background)];
  if (next.bold && !pen.bold) out += terminal.bold;
  if (next.reverse && !pen.reverse) out += terminal.reverse;
  pen = next;
}

// The ways along a row from the known cursor's column to `column`: a move right or left, or
// a carriage return (and a move right).
std::vector<std::string> movesAlongRow(int from, int column, const TerminalCapabilities& terminal) {
  if (from == column) return {""};
  std::vector<std::string> moves;
  if (column > from) {
    moves.push_back(parameterised(terminal.cursorRight, column - from));
  } else {
    moves.push_back(parameterised(terminal.cursorLeft, from - column));
    if (column == 0) moves.push_back(terminal.carriageReturn);
  }
  if (column > 0 && !terminal.carriageReturn.empty()) {
    const std::string right = parameterised(terminal.cursorRight, column);
    if (!right.empty()) moves.push_back(terminal.carriageReturn + right);
  }
  return moves;
}

// The shortest move to row, column: the absolute address, or from the known cursor a move up
// or down and one along the row.
std::string moveBytes(const TerminalShown& shown, int row, int column,
                      const TerminalCapabilities& terminal) {
  std::string best = parameterised(terminal.cursorAddress, row, column);
  if (shown.cursorRow < 0 || shown.cursorColumn < 0) return best;
  std::string vertical;
  if (row > shown.cursorRow) vertical = parameterised(terminal.cursorDown, row - shown.cursorRow);
  if (row < shown.cursorRow) vertical = parameterised(terminal.cursorUp, shown.cursorRow - row);
  if (row != shown.cursorRow && vertical.empty()) return best;
  for (const std::string& along : movesAlongRow(shown.cursorColumn, column, terminal)) {
    if (along.empty() && shown.cursorColumn != column) continue;  // the terminal lacks it
    if (vertical.size() + along.size() < best.size()) best = vertical + along;
  }
  return best;
}

// Puts the cursor at row, column; on its own row, when the cells up to there need no colour
// change, writing them again may be shorter than a move.
void appendMove(std::string& out, TerminalShown& shown, int row, int column, const Row& cells,
                const TerminalCapabilities& terminal) {
  if (shown.cursorRow == row && shown.cursorColumn == column) return;
  std::string move = moveBytes(shown, row, column, terminal);
  if (shown.cursorRow == row && shown.cursorColumn >= 0 && shown.cursorColumn < column) {
    std::string again;
    for (int skipped = shown.cursorColumn; skipped < column && again.size() < move.size();
         ++skipped) {
      const Cell& cell = cells[static_cast<std::size_t>(skipped)];
      if (penFor(cell, terminal.colours) != shown.pen) {
        again.clear();
        break;
      }
      again += glyphBytes(cell.ch, terminal.unicode);
    }
    if (!again.empty() && again.size() < move.size()) move = std::move(again);
  }
  out += move;
  shown.cursorRow = row;
  shown.cursorColumn = column;
}

void appendCell(std::string& out, TerminalShown& shown, const Cell& cell,
                const TerminalCapabilities& terminal) {
  appendPen(out, shown.pen, penFor(cell, terminal.colours), terminal);
  out += glyphBytes(cell.ch, terminal.unicode);
  // After the last column the cursor waits there or has wrapped, depending on the terminal.
  if (++shown.cursorColumn == screenColumns) shown.cursorRow = shown.cursorColumn = -1;
}

}  // namespace

void appendUpdate(std::string& out, TerminalShown& shown, const Screen& model,
                  const TerminalCapabilities& terminal, int terminalRows) {
  for (int row = 0; row < textAreaRows; ++row) {
    const Row cells = drawnRow(model, row + 1, terminal.colours);
    Cell* drawn = &shown.cells[static_cast<std::size_t>(row) * screenColumns];
    const bool lastRow = row + 1 == terminalRows;
    for (int column = 0; column < screenColumns; ++column) {
      const Cell& cell = cells[static_cast<std::size_t>(column)];
      if (shown.cellsKnown && drawnAlike(drawn[column], cell)) continue;
      if (lastRow && column + 1 == screenColumns && terminal.lastCellScrolls) continue;
      appendMove(out, shown, row, column, cells, terminal);
      appendCell(out, shown, cell, terminal);
      drawn[column] = cell;
    }
  }
  shown.cellsKnown = true;
  const int cursorRow = std::min(model.row, terminalRows) - 1;
  if (shown.cursorRow != cursorRow || shown.cursorColumn != model.column - 1)
    out += moveBytes(shown, cursorRow, model.column - 1, terminal);
  shown.cursorRow = cursorRow;
  shown.cursorColumn = model.column - 1;
}

void appendClear(std::string& out, TerminalShown& shown, const TerminalCapabilities& terminal) {
  out += terminal.resetAttributes;
  out += terminal.clearScreen;
  shown.pen = {};
  shown.cellsKnown = false;
  shown.cursorRow = 0;
  shown.cursorColumn = 0;
}

std::string parameterised(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  const char* bytes = tiparm(format.c_str(), first, second);
  return bytes ? std::string(bytes) : std::string();
}

std::string glyphBytes(std::uint8_t byte, bool unicode) {
  const char32_t glyph = glyphOf(byte);
  if (glyph < 0x80) return std::string(1, static_cast<char>(glyph));
  if (!unicode) {
    if (byte < 0x20) return std::string(1, lowStandIns[byte]);
    if (byte < 0x80) return std::string(1, houseStandIn);
    return std::string(1, highStandIns[byte - 0x80]);
  }
  // Every CP437 glyph lies below U+10000: two or three bytes.
  std::string bytes;
  if (glyph < 0x800) {
    bytes += static_cast<char>(0xC0 | (glyph >> 6));
  } else {
    bytes += static_cast<char>(0xE0 | (glyph >> 12));
    bytes += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
  }
  bytes += static_cast<char>(0x80 | (glyph & 0x3F));
  return bytes;
}

}  // namespace console
