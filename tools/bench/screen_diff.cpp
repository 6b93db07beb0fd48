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

// The fewest bytes that move the cursor from one place to another: ESC [ row ; column H (ESC [ H
// for the top left), ESC [ n A, B, C or D along a row or a column, CR to the start of the row,
// CR and a move down (LF for one row), or, forward on the row, writing the cells between again
// (at least a byte each).
std::size_t cursorMoveBytes(int fromRow, int fromColumn, int row, int column) {
  std::size_t bytes = row == 1 && column == 1 ? 3 : 4 + digits(row) + digits(column);
  const auto relative = [](int n) { return 3 + digits(std::abs(n)); };
  if (row == fromRow) {
    bytes = std::min(bytes, column == 1 ? 1 : relative(column - fromColumn));
    if (column > fromColumn) bytes = std::min(bytes, static_cast<std::size_t>(column - fromColumn));
  } else if (column == fromColumn) {
    bytes = std::min(bytes, relative(row - fromRow));
  } else if (column == 1) {
    bytes = std::min(bytes, 1 + (row == fromRow + 1 ? 1 : relative(row - fromRow)));
  }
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

// A colour that no cell has: not known to be in force.
constexpr int unknownColour = -2;

// ESC [ H ESC [ 2 J
constexpr std::size_t clearBytes = 7;
// ESC [ K
constexpr std::size_t eraseToRowEndBytes = 3;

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

Picture pictureOf(const Snapshot& snapshot) {
  Picture picture;
  picture.header = {snapshot.rows, snapshot.columns, snapshot.cursorRow, snapshot.cursorColumn};
  for (const e2e::ShownCell& cell : snapshot.cells)
    picture.cells.push_back(
        {static_cast<std::uint32_t>(cell.character), static_cast<std::int8_t>(cell.foreground),
         static_cast<std::int8_t>(cell.background), static_cast<std::uint8_t>(cell.bold ? 1 : 0)});
  return picture;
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
// blanks an erase (ESC [ n X, ESC [ K to the row's end) where that is shorter; then the move to
// the cursor's place.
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
      const bool toRowEnd = cell.column + static_cast<int>(run) > after.columns;
      bytes += std::min(run, toRowEnd ? eraseToRowEndBytes : 3 + digits(static_cast<int>(run)));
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
  // The colour in force is taken to lack only what the first changed cell shows: its
  // foreground, or a blank's background; the rest is taken to be in force.
  e2e::ShownCell inForce = changed.empty() ? e2e::ShownCell{} : changed.front().shown;
  if (isBlank(inForce.character))
    inForce.background = unknownColour;
  else
    inForce.foreground = unknownColour;
  const std::size_t update =
      drawingBytes(changed, before.cursorRow, before.cursorColumn, inForce, after);
  // ESC [ 4 0 m, the clear, then everything that is not a black blank.
  const e2e::ShownCell black{U' ', unknownColour, 0, false};
  const std::size_t clear =
      5 + clearBytes + drawingBytes(cellsAfterAClear(after), 1, 1, black, after);
  return std::min(update, clear);
}

}  // namespace bench
