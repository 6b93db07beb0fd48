/*
 * Keeps the emulated screen as an array of cells and moves text and cursor within it. The central
 * rule is the delayed wrap: a character in column 80 only sets waitingAtRowEnd, and the row
 * changes when the next character or a line end arrives. Both go through advanceRow, which scrolls
 * at the bottom of the text area.
 */
#include "screen.h"

namespace console {

namespace {

// Rows and columns count from 1: (1, 1) is index 0 and (25, 80) is 24 * 80 + 79 = 1999, the last
// cell. Nothing checks the range.
int cellIndex(int row, int column) {
  return (row - 1) * screenColumns + (column - 1);
}

void blankRow(Screen& screen, int row) {
  for (int column = 1; column <= screenColumns; ++column)
    cellAt(screen, row, column) = Cell{' ', screen.fg, screen.bg};
}

// Moves the cursor to column 1 of the row below, scrolling when it would leave the text area.
void advanceRow(Screen& screen) {
  // Row 25 counts as the bottom too: a line ended there scrolls rows 1-24 and continues on row 24.
  if (screen.row >= textAreaRows) {
    scrollTextArea(screen);
    screen.row = textAreaRows;
  } else {
    ++screen.row;
  }
  screen.column = 1;
}

}  // namespace

Cell& cellAt(Screen& screen, int row, int column) {
  return screen.cells[cellIndex(row, column)];
}

const Cell& cellAt(const Screen& screen, int row, int column) {
  return screen.cells[cellIndex(row, column)];
}

void clearCells(Screen& screen) {
  for (int row = 1; row <= screenRows; ++row) blankRow(screen, row);
  placeCursor(screen, 1, 1);
}

void scrollTextArea(Screen& screen) {
  // Going from the top down copies each row before it is overwritten.
  for (int row = 1; row < textAreaRows; ++row)
    for (int column = 1; column <= screenColumns; ++column)
      cellAt(screen, row, column) = cellAt(screen, row + 1, column);
  blankRow(screen, textAreaRows);
  ++screen.scrollCount;
}

void writeChar(Screen& screen, std::uint8_t ch) {
  if (screen.waitingAtRowEnd) {
    screen.waitingAtRowEnd = false;
    advanceRow(screen);
  }
  cellAt(screen, screen.row, screen.column) = Cell{ch, screen.fg, screen.bg};
  if (screen.column == screenColumns)
    screen.waitingAtRowEnd = true;
  else
    ++screen.column;
}

void endLineOn(Screen& screen) {
  // Dropping the waiting state makes 80 characters and a line end take one row, without an empty
  // one after it.
  screen.waitingAtRowEnd = false;
  advanceRow(screen);
}

void placeCursor(Screen& screen, int row, int column) {
  screen.row = row;
  screen.column = column;
  screen.waitingAtRowEnd = false;
}

int reportedRow(const Screen& screen) {
  if (!screen.waitingAtRowEnd) return screen.row;
  // On the last text row the pending wrap would scroll and stay on row 24, so that is the row
  // reported.
  return screen.row >= textAreaRows ? textAreaRows : screen.row + 1;
}

int reportedColumn(const Screen& screen) {
  return screen.waitingAtRowEnd ? 1 : screen.column;
}

std::string rowText(const Screen& screen, int row) {
  std::string text;
  text.reserve(screenColumns);
  for (int column = 1; column <= screenColumns; ++column)
    text.push_back(static_cast<char>(cellAt(screen, row, column).ch));
  return text;
}

std::string screenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= screenRows; ++row) {
    if (row > 1) text.push_back('\n');
    text += rowText(screen, row);
  }
  return text;
}

}  // namespace console
