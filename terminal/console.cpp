/*
 * Draws text, colours and cursor moves into one screen model shared by the whole program. The
 * printing functions write characters at the model's cursor in its current colours, so each call
 * starts where the last one ended. Positions and colours out of range throw instead of being
 * clamped.
 */
#include "console.h"

#include <array>
#include <utility>

#include "fatal_error.h"
#include "keyboard.h"
#include "wrap.h"

namespace console {

namespace {

ConsoleState consoleState;

// Colour codes: a backtick and one of these characters selects the colour at the same index.
constexpr std::array<std::pair<char, std::uint8_t>, 15> colourCodes{{
    {'1', 1},
    {'2', 2},
    {'3', 3},
    {'4', 4},
    {'5', 5},
    {'6', 6},
    {'7', 7},
    {'8', 8},
    {'9', 9},
    {'0', 10},
    {'!', 11},
    {'@', 12},
    {'#', 13},
    {'$', 14},
    {'%', 15},
}};

std::optional<std::uint8_t> colourForCode(char code) {
  for (const auto& [character, colour] : colourCodes)
    if (character == code) return colour;
  return std::nullopt;
}

constexpr std::array<int, 4> printZoneStarts{15, 29, 43, 57};

void applyEnding(Ending ending) {
  Screen& s = consoleState.screen;
  if (ending == endLine) {
    endLineOn(s);
  } else if (ending == printZone) {
    // A cursor waiting at the row's end counts as past every zone and ends the line. Otherwise
    // blanks run up to the next start: from column 20 to 29, and from 15 also to 29, since a start
    // must lie beyond the cursor.
    const int column = s.waitingAtRowEnd ? screenColumns + 1 : s.column;
    for (int start : printZoneStarts) {
      if (start > column) {
        while (s.column < start) writeChar(s, ' ');
        return;
      }
    }
    endLineOn(s);
  }
}

// The location names the operation and the values it was given.
void illegalFunctionCall(const char* operation, int first, int second) {
  throw base::FatalError(
      "Illegal function call",
      std::string(operation) + "(" + std::to_string(first) + ", " + std::to_string(second) + ")");
}

// The player editor's banner credit lines.
constexpr std::string_view bannerTitle = "Player editor for Ordwick";
constexpr std::string_view bannerEditorCredit = "Editor written by the Ordwick tools team";
constexpr std::string_view bannerGameCredit = "Ordwick, a door game, by its own authors";

}  // namespace

ConsoleState& state() {
  return consoleState;
}
Screen& screen() {
  return consoleState.screen;
}

void resetConsole() {
  // Assigned over, not replaced, so references from state() and screen() stay valid.
  consoleState = ConsoleState{};
}

void clearScreen() {
  clearCells(consoleState.screen);
}

void moveCursor(std::optional<int> row, std::optional<int> column) {
  Screen& s = consoleState.screen;
  // An omitted coordinate keeps the cursor's present one.
  const int newRow = row.value_or(reportedRow(s));
  const int newColumn = column.value_or(reportedColumn(s));
  if (newRow < 1 || newRow > screenRows || newColumn < 1 || newColumn > screenColumns)
    illegalFunctionCall("moveCursor", newRow, newColumn);
  placeCursor(s, newRow, newColumn);
}

void setColour(int foreground, int background) {
  if (foreground < 0 || foreground > 15 || background < 0 || background > 7)
    illegalFunctionCall("setColour", foreground, background);
  consoleState.screen.fg = static_cast<std::uint8_t>(foreground);
  consoleState.screen.bg = static_cast<std::uint8_t>(background);
}

void printText(std::string_view text, Ending ending) {
  Screen& s = consoleState.screen;
  const int column = reportedColumn(s);
  // Text too long for the rest of the row starts on the next one: at column 71 there is room for
  // 10 characters, so 11 move down. In column 1 a new row would gain nothing.
  if (column != 1 && static_cast<int>(text.size()) > screenColumns - column + 1) endLineOn(s);
  for (char ch : text) writeChar(s, static_cast<std::uint8_t>(ch));
  applyEnding(ending);
}

void printColoured(std::string_view text, Ending ending) {
  Screen& s = consoleState.screen;
  // Until a known code is met, an unknown one selects colour 0; later it selects the last known
  // colour again.
  std::uint8_t codeColour = 0;
  std::size_t p = 0;
  while (p < text.size()) {
    if (text[p] == '`') {
      if (p + 1 < text.size())
        if (auto colour = colourForCode(text[p + 1])) codeColour = *colour;
      s.fg = codeColour;
      s.bg = 0;
      p += 2;
    }
    // The character after a code is written as it stands, even a backtick. A backtick that ends
    // the text sets the colour and writes nothing.
    if (p < text.size()) writeChar(s, static_cast<std::uint8_t>(text[p]));
    ++p;
  }
  applyEnding(ending == endLine ? endLine : stayOnLine);
}

void printCentred(std::string_view text) {
  // 25 characters start at column 40 - 12 = 28. From 80 characters on the result falls below 1,
  // which moveCursor would refuse.
  const int column = 40 - static_cast<int>(text.size() / 2);
  moveCursor(std::nullopt, column < 1 ? 1 : column);
  printText(text, endLine);
}

void showBanner() {
  clearScreen();
  setColour(14, 0);
  printCentred(bannerTitle);
  printCentred(bannerEditorCredit);
  printCentred(bannerGameCredit);
  // Colour 2 on 0 stays set for whatever is printed after the banner.
  setColour(2, 0);
}

int cursorRow() {
  return reportedRow(consoleState.screen);
}
int cursorColumn() {
  return reportedColumn(consoleState.screen);
}

void printWrapped(std::string_view text) {
  if (cursorColumn() != 1) printText("", endLine);
  for (const std::string& line : text::wrappedLines(text, static_cast<std::size_t>(screenColumns)))
    printText(line, endLine);
}

void showLines(const std::vector<std::string>& lines, bool wait) {
  for (const std::string& line : lines) printWrapped(line);
  // With `wait` set, an empty list still prompts and waits.
  if (!wait) return;
  printText("Press any key", stayOnLine);
  waitKey();
}

}  // namespace console
