#include "screen_diff.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace bench {

namespace {

// A blank shows no foreground: only its background can be seen.
bool isBlank(char32_t c) {
  return c == U' ' || c == U'\u00A0';
}

bool looksTheSame(const e2e::ShownCell& a, const e2e::ShownCell& b) {
  if (a.character != b.character || a.background != b.background) return false;
  return isBlank(a.character) || (a.foreground == b.foreground && a.bold == b.bold);
}

// The colour in force once `cell` is written with the least change from `pen`.
e2e::ShownCell penFor(const e2e::ShownCell& pen, const e2e::ShownCell& cell) {
  e2e::ShownCell next = cell;
  if (isBlank(cell.character)) {
    next.foreground = pen.foreground;
    next.bold = pen.bold;
  }
  return next;
}

std::size_t utf8Length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

std::size_t digits(int n) {
  return std::to_string(n).size();
}

// The fewest bytes that move the cursor from one place to another: ESC [ row ; column H, or
// on the same row ESC [ n C or D, or CR LF to the start of the next row.
std::size_t cursorMoveBytes(int fromRow, int fromColumn, int row, int column) {
  std::size_t bytes = 4 + digits(row) + digits(column);
  if (row == fromRow) bytes = std::min(bytes, 3 + digits(std::abs(column - fromColumn)));
  if (row == fromRow + 1 && column == 1) bytes = std::min<std::size_t>(bytes, 2);
  return bytes;
}

// ESC [ parameters m, with one parameter for each of foreground, background and bold that
// changes: 3x or 9x or 39, 4x or 49, 1 or 22.
std::size_t colourChangeBytes(const e2e::ShownCell& from, const e2e::ShownCell& to) {
  std::size_t parameters = 0;
  std::size_t length = 0;
  const auto add = [&](std::size_t characters) {
    ++parameters;
    length += characters;
  };
  if (from.foreground != to.foreground) add(2);
  if (from.background != to.background) add(2);
  if (from.bold != to.bold) add(to.bold ? 1 : 2);
  return parameters == 0 ? 0 : 3 + length + (parameters - 1);
}

// A colour that no cell has: nothing is known of the colour in force at the start.
constexpr int unknownColour = -2;

// ESC [ H ESC [ 2 J
constexpr std::size_t clearBytes = 7;

const e2e::ShownCell& cellOf(const Snapshot& snapshot, int row, int column) {
  return snapshot.cells[static_cast<std::size_t>((row - 1) * snapshot.columns + column - 1)];
}

}  // namespace

Snapshot takeSnapshot(const e2e::PtySession& session, int rows, int columns) {
  Snapshot snapshot;
  snapshot.rows = rows;
  snapshot.columns = columns;
  snapshot.cells.reserve(static_cast<std::size_t>(rows * columns));
  for (int row = 1; row <= rows; ++row)
    for (int column = 1; column <= columns; ++column)
      snapshot.cells.push_back(session.cellAt(row, column));
  snapshot.cursorRow = session.cursorRow();
  snapshot.cursorColumn = session.cursorColumn();
  return snapshot;
}

std::vector<ChangedCell> changedCells(const Snapshot& before, const Snapshot& after) {
  std::vector<ChangedCell> changed;
  for (int row = 1; row <= after.rows; ++row)
    for (int column = 1; column <= after.columns; ++column)
      if (!looksTheSame(cellOf(before, row, column), cellOf(after, row, column)))
        changed.push_back({row, column, cellOf(after, row, column)});
  return changed;
}

bool showsCells(const e2e::PtySession& session, const std::vector<ChangedCell>& cells,
                int cursorRow, int cursorColumn) {
  if (session.cursorRow() != cursorRow || session.cursorColumn() != cursorColumn) return false;
  for (const ChangedCell& cell : cells)
    if (!looksTheSame(session.cellAt(cell.row, cell.column), cell.shown)) return false;
  return true;
}

namespace {

// The bytes that draw `cells` (row by row) from the cursor at row, column and the colour `pen`
// in force: for each cell a move unless it follows the one before, a colour change
// where it needs one (a blank needs only its background), and its glyph, or for a run of like
// blanks an erase (ESC [ n X) where that is shorter; then the move to the cursor's place.
std::size_t drawingBytes(const std::vector<ChangedCell>& cells, int row, int column,
                         e2e::ShownCell pen, const Snapshot& after) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < cells.size();) {
    const ChangedCell& cell = cells[i];
    if (cell.row != row || cell.column != column)
      bytes += cursorMoveBytes(row, column, cell.row, cell.column);
    const e2e::ShownCell next = penFor(pen, cell.shown);
    bytes += colourChangeBytes(pen, next);
    pen = next;
    std::size_t run = 1;
    if (isBlank(cell.shown.character))
      while (i + run < cells.size() && cells[i + run].row == cell.row &&
             cells[i + run].column == cell.column + static_cast<int>(run) &&
             isBlank(cells[i + run].shown.character) &&
             cells[i + run].shown.background == cell.shown.background)
        ++run;
    if (run > 1) {
      bytes += std::min(run, 3 + digits(static_cast<int>(run)));
    } else {
      bytes += utf8Length(cell.shown.character);
    }
    row = cell.row;
    column = cell.column + static_cast<int>(run);
    i += run;
  }
  if (row != after.cursorRow || column != after.cursorColumn)
    bytes += cursorMoveBytes(row, column, after.cursorRow, after.cursorColumn);
  return bytes;
}

// The cells of `after` that a clear in black does not give.
std::vector<ChangedCell> cellsAfterAClear(const Snapshot& after) {
  Snapshot cleared = after;
  cleared.cells.assign(after.cells.size(), e2e::ShownCell{U' ', unknownColour, 0, false});
  return changedCells(cleared, after);
}

}  // namespace

std::size_t lowerBoundBytes(const Snapshot& before, const Snapshot& after) {
  const std::vector<ChangedCell> changed = changedCells(before, after);
  if (changed.empty() && before.cursorRow == after.cursorRow &&
      before.cursorColumn == after.cursorColumn)
    return 0;
  const e2e::ShownCell unknown{U' ', unknownColour, unknownColour, false};
  const std::size_t update =
      drawingBytes(changed, before.cursorRow, before.cursorColumn, unknown, after);
  // ESC [ 4 0 m, the clear, then everything that is not a black blank.
  const e2e::ShownCell black{U' ', unknownColour, 0, false};
  const std::size_t clear =
      5 + clearBytes + drawingBytes(cellsAfterAClear(after), 1, 1, black, after);
  return std::min(update, clear);
}

}  // namespace bench
