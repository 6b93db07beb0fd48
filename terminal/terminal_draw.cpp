#include "terminal_draw.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "glyphs.h"

namespace console {

namespace {

// PC colours 0-7 as terminal colours; the table is its own inverse.
constexpr std::array<int, 8> terminalColours{0, 4, 2, 6, 1, 5, 3, 7};
constexpr int brightBit = 8;
constexpr int lastColumn = screenColumns - 1;

// What a clear leaves where an erase takes the colour in force: the PC's light grey on black.
constexpr Cell clearedCell{' ', 7, 0};

// A delay of one millisecond is this many pad characters per 1000 baud: curses counts nine
// bits to a character.
constexpr int bitsPerPadCharacter = 9;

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

using RowCells = std::span<const Cell, screenColumns>;
using ShownRow = std::span<Cell, screenColumns>;

// A cell whose glyph is the space. (0xFF, the no-break space, looks the same but is its own
// character for whoever reads the screen back: it is drawn as such.)
bool isBlank(const Cell& cell) {
  constexpr std::uint8_t nul = 0x00;
  return cell.ch == ' ' || cell.ch == nul;
}

// A blank in colour shows only its background. In monochrome a blank with a background is
// reversed and its bold shows, so there its foreground counts too.
bool lookAlike(const Cell& shown, const Cell& wanted, ColourMode colours) {
  if (isBlank(shown) && isBlank(wanted))
    return shown.bg == wanted.bg && (colours != ColourMode::monochrome || shown.fg == wanted.fg);
  return shown == wanted;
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

// The pen that draws the cell at `column`. A blank in colour keeps the foreground and bold in
// force and changes only the background; with no foreground in force it takes that of the
// next text on its row, which then needs no change (a foreground is set all the same, so that
// no cell shows the terminal's default colour).
TerminalPen penForCell(const TerminalPen& pen, RowCells cells, int column, ColourMode colours) {
  const Cell& cell = cells[static_cast<std::size_t>(column)];
  if (!isBlank(cell) || colours == ColourMode::monochrome) return penFor(cell, colours);
  if (pen.foreground < 0) {
    const auto text = std::find_if(cells.begin() + column, cells.end(),
                                   [](const Cell& c) { return !isBlank(c); });
    const std::uint8_t foreground = text == cells.end() ? cell.fg : text->fg;
    return penFor(Cell{cell.ch, foreground, cell.bg}, colours);
  }
  TerminalPen next = pen;
  next.background = terminalColours[cell.bg & 7];
  return next;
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

// A format with its parameters filled in, padded.
std::string filled(const TerminalCapabilities& terminal, const std::string& format, int first,
                   int second = 0) {
  return withPadding(parameterised(format, first, second), terminal.padding);
}

// The ways along a row from the known cursor's column to `column`: a move right or left, or
// a carriage return (and a move right).
std::vector<std::string> movesAlongRow(int from, int column, const TerminalCapabilities& terminal) {
  if (from == column) return {""};
  std::vector<std::string> moves;
  if (column > from) {
    moves.push_back(filled(terminal, terminal.cursorRight, column - from));
  } else {
    moves.push_back(filled(terminal, terminal.cursorLeft, from - column));
    if (column == from - 1) moves.push_back(terminal.cursorLeftOne);
    if (column == 0) moves.push_back(terminal.carriageReturn);
  }
  if (column > 0 && !terminal.carriageReturn.empty()) {
    const std::string right = filled(terminal, terminal.cursorRight, column);
    if (!right.empty()) moves.push_back(terminal.carriageReturn + right);
  }
  return moves;
}

// The shortest move to row, column: the absolute address, or from the known cursor a move up
// or down and one along the row.
std::string moveBytes(const PenAndCursor& at, int row, int column,
                      const TerminalCapabilities& terminal) {
  std::string best = filled(terminal, terminal.cursorAddress, row, column);
  if (at.row < 0 || at.column < 0) return best;
  std::string vertical;
  if (row > at.row) vertical = filled(terminal, terminal.cursorDown, row - at.row);
  if (row < at.row) vertical = filled(terminal, terminal.cursorUp, at.row - row);
  if (row != at.row && vertical.empty()) return best;
  for (const std::string& along : movesAlongRow(at.column, column, terminal)) {
    if (along.empty() && at.column != column) continue;  // the terminal lacks it
    if (vertical.size() + along.size() < best.size()) best = vertical + along;
  }
  return best;
}

// Puts the cursor at row, column; on its own row, when the cells up to there need no colour
// change, writing them again may be shorter than a move.
void appendMove(std::string& out, PenAndCursor& at, int row, int column, RowCells cells,
                const TerminalCapabilities& terminal) {
  if (at.row == row && at.column == column) return;
  std::string move = moveBytes(at, row, column, terminal);
  if (at.row == row && at.column >= 0 && at.column < column) {
    std::string again;
    for (int skipped = at.column; skipped < column && again.size() < move.size(); ++skipped) {
      if (penForCell(at.pen, cells, skipped, terminal.colours) != at.pen) {
        again.clear();
        break;
      }
      again += glyphBytes(cells[static_cast<std::size_t>(skipped)].ch, terminal.unicode);
    }
    if (!again.empty() && again.size() < move.size()) move = std::move(again);
  }
  out += move;
  at.row = row;
  at.column = column;
}

// Writes the cell at the cursor, which is at `column`.
void appendCell(std::string& out, PenAndCursor& at, RowCells cells, int column,
                const TerminalCapabilities& terminal) {
  appendPen(out, at.pen, penForCell(at.pen, cells, column, terminal.colours), terminal);
  out += glyphBytes(cells[static_cast<std::size_t>(column)].ch, terminal.unicode);
  // After the last column the cursor waits there or has wrapped, depending on the terminal.
  if (++at.column == screenColumns) at.row = at.column = -1;
}

void appendMoveAndCell(std::string& out, PenAndCursor& at, int row, int column, RowCells cells,
                       const TerminalCapabilities& terminal) {
  appendMove(out, at, row, column, cells, terminal);
  appendCell(out, at, cells, column, terminal);
}

// A blank that the terminal's erase gives: in colour where the erase fills with the colour in
// force; in monochrome one that is not reversed (an erase leaves no attributes).
bool erasable(const Cell& cell, const TerminalCapabilities& terminal) {
  if (!isBlank(cell)) return false;
  return terminal.colours == ColourMode::monochrome ? cell.bg == 0 : terminal.backgroundErase;
}

// Bytes and where they leave the pen and cursor: one way of drawing some cells.
struct Way {
  std::string bytes;
  PenAndCursor at;
};

// The shortest of the ways; none when there are none.
const Way* shortest(const std::vector<Way>& ways) {
  const auto best = std::ranges::min_element(
      ways, [](const Way& a, const Way& b) { return a.bytes.size() < b.bytes.size(); });
  return best == ways.end() ? nullptr : &*best;
}

// The end of the run of blanks from `column` that one erase gives, and whether it is erased.
struct BlankRun {
  int end;
  bool erased;
};

// Erases the changed cells of the run of like blanks that starts at `column`, where an erase
// is shorter than writing them, or where the run holds the bottom-right cell (an erase does
// not scroll). An erase to the row's end reaches past the model's 80 columns on a wider
// terminal, where the clear left black: it is used for black blanks only.
BlankRun appendErase(std::string& out, PenAndCursor& at, int row, int column, RowCells cells,
                     ShownRow drawn, bool known, bool lastTerminalRow,
                     const TerminalCapabilities& terminal) {
  const Cell& first = cells[static_cast<std::size_t>(column)];
  int end = column + 1;
  while (end < screenColumns && erasable(cells[static_cast<std::size_t>(end)], terminal) &&
         cells[static_cast<std::size_t>(end)].bg == first.bg)
    ++end;
  const bool toRowEnd = end == screenColumns && !terminal.eraseToRowEnd.empty() && first.bg == 0;
  if (!toRowEnd && terminal.eraseCharacters.empty()) return {end, false};
  const auto changed = [&](int c) {
    const auto index = static_cast<std::size_t>(c);
    return !known || !lookAlike(drawn[index], cells[index], terminal.colours);
  };
  int lastChanged = column;
  for (int c = column + 1; c < end; ++c)
    if (changed(c)) lastChanged = c;

  // Each erase with what it costs: one that ends inside the row leaves the cursor at the
  // run's start, where writing would have left it after the run.
  Way start{"", at};
  appendMove(start.bytes, start.at, row, column, cells, terminal);
  appendPen(start.bytes, start.at.pen, penForCell(start.at.pen, cells, column, terminal.colours),
            terminal);
  std::vector<Way> erases;
  std::vector<std::size_t> costs;
  if (toRowEnd) {
    erases.push_back({start.bytes + terminal.eraseToRowEnd, start.at});
    costs.push_back(erases.back().bytes.size());
  }
  if (!terminal.eraseCharacters.empty()) {
    erases.push_back(
        {start.bytes + filled(terminal, terminal.eraseCharacters, lastChanged - column + 1),
         start.at});
    costs.push_back(erases.back().bytes.size() +
                    (lastChanged < lastColumn
                         ? moveBytes(start.at, row, lastChanged + 1, terminal).size()
                         : 0));
  }
  const auto cheapest = std::ranges::min_element(costs) - costs.begin();
  const Way& erase = erases[static_cast<std::size_t>(cheapest)];

  if (!(lastTerminalRow && lastChanged == lastColumn)) {
    Way written{"", at};
    for (int c = column; c <= lastChanged; ++c)
      if (changed(c)) appendMoveAndCell(written.bytes, written.at, row, c, cells, terminal);
    if (written.bytes.size() <= costs[static_cast<std::size_t>(cheapest)]) return {end, false};
  }
  out += erase.bytes;
  at = erase.at;
  std::copy(cells.begin() + column, cells.begin() + end, drawn.begin() + column);
  return {end, true};
}

// Draws the terminal's bottom-right cell without scrolling: where the terminal has no
// automatic margins, directly; else with the margins turned off around it, or written into
// the column before and pushed into place by inserting that column's cell in front of it.
// The shortest of the ways the terminal has; without any the cell is left out.
void appendLastCell(std::string& out, PenAndCursor& at, int row, RowCells cells, ShownRow drawn,
                    const TerminalCapabilities& terminal) {
  std::vector<Way> ways;
  if (!terminal.automaticMargins) {
    Way& direct = ways.emplace_back(Way{"", at});
    appendMoveAndCell(direct.bytes, direct.at, row, lastColumn, cells, terminal);
  }
  if (!terminal.marginsOff.empty() && !terminal.marginsOn.empty()) {
    Way& marginsOff = ways.emplace_back(Way{"", at});
    appendMove(marginsOff.bytes, marginsOff.at, row, lastColumn, cells, terminal);
    marginsOff.bytes += terminal.marginsOff;
    appendCell(marginsOff.bytes, marginsOff.at, cells, lastColumn, terminal);
    marginsOff.bytes += terminal.marginsOn;
  }
  // The last cell is written in the column before, then the cursor steps back onto it and
  // the column's own cell goes in front of it, pushing it into the last column.
  const auto addInsert = [&](const std::string& before, const std::string& after) {
    if (before.empty()) return;
    Way& insert = ways.emplace_back(Way{"", at});
    PenAndCursor& place = insert.at;
    appendMove(insert.bytes, place, row, lastColumn - 1, cells, terminal);
    appendPen(insert.bytes, place.pen, penForCell(place.pen, cells, lastColumn, terminal.colours),
              terminal);
    insert.bytes += glyphBytes(cells[lastColumn].ch, terminal.unicode);
    ++place.column;
    appendMove(insert.bytes, place, row, lastColumn - 1, cells, terminal);
    insert.bytes += before;
    appendCell(insert.bytes, place, cells, lastColumn - 1, terminal);
    insert.bytes += after;
  };
  if (!terminal.insertModeOff.empty())
    addInsert(terminal.insertModeOn, terminal.insertPadding + terminal.insertModeOff);
  addInsert(terminal.insertCharacter, terminal.insertPadding);
  addInsert(filled(terminal, terminal.insertCharacters, 1), "");

  const Way* best = shortest(ways);
  if (best == nullptr) return;
  out += best->bytes;
  at = best->at;
  drawn[lastColumn - 1] = cells[lastColumn - 1];
  drawn[lastColumn] = cells[lastColumn];
}

void appendRow(std::string& out, TerminalShown& shown, const Screen& model, int row,
               const TerminalCapabilities& terminal, bool lastTerminalRow) {
  const RowCells cells(&cellAt(model, row + 1, 1), screenColumns);
  const ShownRow drawn(&shown.cells[static_cast<std::size_t>(row) * screenColumns], screenColumns);
  const bool known = shown.rowKnown[static_cast<std::size_t>(row)];
  // Most rows of an update are as they were: one comparison of their bytes settles that.
  static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);
  if (known && std::memcmp(drawn.data(), cells.data(), sizeof(Cell) * screenColumns) == 0) return;
  int writtenUntil = 0;  // the end of a run of blanks found shorter to write than to erase
  for (int column = 0; column < screenColumns;) {
    const auto index = static_cast<std::size_t>(column);
    if (known && lookAlike(drawn[index], cells[index], terminal.colours)) {
      ++column;
      continue;
    }
    if (column >= writtenUntil && erasable(cells[index], terminal)) {
      const BlankRun run =
          appendErase(out, shown.at, row, column, cells, drawn, known, lastTerminalRow, terminal);
      if (run.erased) {
        column = run.end;
        continue;
      }
      writtenUntil = run.end;
    }
    if (lastTerminalRow && column == lastColumn) {
      appendLastCell(out, shown.at, row, cells, drawn, terminal);
      break;
    }
    appendMoveAndCell(out, shown.at, row, column, cells, terminal);
    drawn[index] = cells[index];
    ++column;
  }
  // A cell that looks like the model's is recorded as the model's (a blank's unseen foreground
  // is no change), so that the row compares equal in one go next time.
  for (std::size_t index = 0; index < screenColumns; ++index)
    if (lookAlike(drawn[index], cells[index], terminal.colours)) drawn[index] = cells[index];
  shown.rowKnown[static_cast<std::size_t>(row)] = true;
}

}  // namespace

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::int64_t maxTenths = std::int64_t{maxDelayMilliseconds} * 10;

// A delay of a capability string: its tenths of a millisecond (held to the bound), whether it
// is mandatory, and where the text goes on after it.
struct Delay {
  std::int64_t tenths = 0;
  bool mandatory = false;
  std::size_t end = 0;
};

// Whether the text after "$<" at `start` is a delay: a digit or a point first, and a '>' later.
bool isDelayAt(std::string_view text, std::size_t start) {
  return start < text.size() && (isDigit(text[start]) || text[start] == '.') &&
         text.find('>', start) != std::string_view::npos;
}

// Reads the delay that isDelayAt found at `start`: milliseconds (one decimal) then * (per
// line) and / (mandatory), and >. The delay is held to its bound at every digit and at every
// multiplication by the lines, so that no digit string, however long, and no line count
// overflows it. The '>' that isDelayAt found stops every loop.
Delay readDelay(std::string_view text, std::size_t start, int affectedLines) {
  Delay delay;
  std::size_t p = start;
  for (; isDigit(text[p]); ++p)
    delay.tenths = std::min((delay.tenths + (text[p] - '0')) * 10, maxTenths);
  if (text[p] == '.') {
    ++p;
    if (isDigit(text[p]))
      delay.tenths = std::min<std::int64_t>(delay.tenths + (text[p++] - '0'), maxTenths);
    while (isDigit(text[p])) ++p;
  }
  for (; text[p] == '*' || text[p] == '/'; ++p) {
    if (text[p] == '*')
      delay.tenths = std::clamp(delay.tenths * affectedLines, -maxTenths, maxTenths);
    if (text[p] == '/') delay.mandatory = true;
  }
  delay.end = p + 1;  // past the closing '>'
  return delay;
}

// The pad characters of a delay, where the terminal takes them; `padCharacters` counts those
// sent so far, up to maxPadCharacters.
void appendPads(std::string& out, const Delay& delay, const Padding& padding,
                std::size_t& padCharacters) {
  if (delay.tenths <= 0 || !(delay.mandatory || padding.normalDelays) ||
      !padding.takesPadCharacters)
    return;
  const std::int64_t count =
      delay.tenths / 10 * padding.baudRate / (bitsPerPadCharacter * std::int64_t{1000});
  const auto pads = static_cast<std::size_t>(std::clamp<std::int64_t>(
      count, 0, static_cast<std::int64_t>(maxPadCharacters - padCharacters)));
  out.append(pads, padding.padCharacter);
  padCharacters += pads;
}

}  // namespace

std::string withPadding(std::string_view text, const Padding& padding, int affectedLines) {
  std::string out;
  out.reserve(text.size());
  std::size_t padCharacters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$' || i + 1 == text.size()) {
      out += text[i++];
    } else if (text[i + 1] != '<') {  // a dollar sign and the character after it, as they are
      out += text.substr(i, 2);
      i += 2;
    } else if (!isDelayAt(text, i + 2)) {
      out += "$<";
      i += 2;
    } else {
      const Delay delay = readDelay(text, i + 2, affectedLines);
      appendPads(out, delay, padding, padCharacters);
      i = delay.end;
    }
  }
  return out;
}

void appendUpdate(std::string& out, TerminalShown& shown, const Screen& model,
                  const TerminalCapabilities& terminal, int terminalRows) {
  const int rows = std::min(screenRows, terminalRows);
  for (int row = 0; row < rows; ++row)
    appendRow(out, shown, model, row, terminal, row + 1 == terminalRows);
  const int cursorRow = std::min(model.row, terminalRows) - 1;
  if (shown.at.row != cursorRow || shown.at.column != model.column - 1)
    out += moveBytes(shown.at, cursorRow, model.column - 1, terminal);
  shown.at.row = cursorRow;
  shown.at.column = model.column - 1;
}

void appendClear(std::string& out, TerminalShown& shown, const TerminalCapabilities& terminal) {
  out += terminal.resetAttributes;
  shown.at = {};
  const bool colours = terminal.colours != ColourMode::monochrome;
  if (colours && terminal.backgroundErase)
    appendPen(out, shown.at.pen, penFor(clearedCell, terminal.colours), terminal);
  out += terminal.clearScreen;
  const bool cleared = !terminal.clearScreen.empty();
  shown.cells.fill(clearedCell);
  shown.rowKnown.fill(cleared && (!colours || terminal.backgroundErase));
  if (cleared) shown.at.row = shown.at.column = 0;
}

std::string parameterised(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  const char* bytes = tiparm(format.c_str(), first, second);
  return bytes ? std::string(bytes) : std::string();
}

std::string cursorAddressBytes(const TerminalCapabilities& terminal, int row, int column) {
  return filled(terminal, terminal.cursorAddress, row, column);
}

std::string glyphBytes(std::uint8_t byte, bool unicode) {
  const char32_t glyph = text::glyphOf(byte);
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
