// The emulated PC text screen: 25 rows of 80 cells, a cursor and a colour pair.
// Pure data and pure operations; nothing here talks to a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace console {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
inline constexpr int textAreaRows = 24;  // rows 1-24 scroll; row 25 never does

struct Cell {
  std::uint8_t ch = ' ';  // CP437 byte
  std::uint8_t fg = 7;    // 0-15
  std::uint8_t bg = 0;    // 0-7
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<Cell, std::size_t{screenRows} * screenColumns> cells{};
  int row = 1;     // 1-25
  int column = 1;  // 1-80
  // Set after a character was written in column 80: the next character goes to column 1 of
  // the next row.
  bool waitingAtRowEnd = false;
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  // How many times the text area has scrolled; lets the line editor follow its text upward.
  std::uint64_t scrollCount = 0;
};

Cell& cellAt(Screen& screen, int row, int column);
const Cell& cellAt(const Screen& screen, int row, int column);

void clearCells(Screen& screen);                        // blank all rows, cursor to 1,1
void scrollTextArea(Screen& screen);                    // rows 1-24 up by one
void writeChar(Screen& screen, std::uint8_t ch);        // one character at the cursor
void endLineOn(Screen& screen);                         // cursor to column 1 of the next row
void placeCursor(Screen& screen, int row, int column);  // no range check

// The row the cursor reports, and its column (the waiting state reports the next row, column 1).
int reportedRow(const Screen& screen);
int reportedColumn(const Screen& screen);

// Row text as 80 CP437 bytes, and the whole screen as 25 such rows joined by '\n'.
std::string rowText(const Screen& screen, int row);
std::string screenText(const Screen& screen);

}  // namespace console
