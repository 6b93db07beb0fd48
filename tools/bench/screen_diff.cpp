#include "screen_diff.h"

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

// ESC [ row ; column H
std::size_t cursorMoveBytes(int row, int column) {
  return 4 + digits(row) + digits(column);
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

std::size_t lowerBoundBytes(const Snapshot& before, const Snapshot& after) {
  const std::vector<ChangedCell> changed = changedCells(before, after);
  std::size_t bytes = 0;
  int cursorRow = before.cursorRow;
  int cursorColumn = before.cursorColumn;
  e2e::ShownCell pen = changed.empty() ? e2e::ShownCell{} : changed.front().shown;
  for (const ChangedCell& cell : changed) {
    if (cell.row != cursorRow || cell.column != cursorColumn)
      bytes += cursorMoveBytes(cell.row, cell.column);
    const e2e::ShownCell next = penFor(pen, cell.shown);
    bytes += colourChangeBytes(pen, next);
    pen = next;
    bytes += utf8Length(cell.shown.character);
    cursorRow = cell.row;
    cursorColumn = cell.column + 1;
  }
  if (cursorRow != after.cursorRow || cursorColumn != after.cursorColumn)
    bytes += cursorMoveBytes(after.cursorRow, after.cursorColumn);
  return bytes;
}

}  // namespace bench
