/*
 * Prompts for a text or a number and lets the user edit the answer in place on the emulated
 * screen. The editing is split in two: applyKey changes only the LineEditor, and drawLine then
 * repaints the whole line from its remembered start. Since repainting can scroll the text area,
 * the start is corrected from the screen's scroll counter. The ask functions loop over readLine
 * until the item rules accept the line.
 */
#include "prompt.h"

#include <algorithm>
#include <string>

#include "console.h"
#include "items.h"
#include "keyboard.h"

namespace console {

namespace {

constexpr char keyEnter = '\r';
constexpr char keyLineFeed = '\n';
constexpr char keyBackspace = '\b';
constexpr char keyEscape = 0x1B;

// Where the typed line starts on the screen. It moves up when the text area scrolls.
struct LineStart {
  int row = 1;
  int column = 1;
  std::uint64_t scrollCount = 0;
};

// When the last character filled column 80, the cursor still stands on it; ending the line first
// makes the start the cell where the next character will really land.
LineStart startAtCursor() {
  Screen& s = screen();
  if (s.waitingAtRowEnd) endLineOn(s);
  return LineStart{s.row, s.column, s.scrollCount};
}

// A line begun on row 24 has its start on row 23 after one scroll. Taking over the counter keeps
// the same scroll from being subtracted twice.
void followScrolling(LineStart& start) {
  const Screen& s = screen();
  start.row -= static_cast<int>(s.scrollCount - start.scrollCount);
  start.scrollCount = s.scrollCount;
  if (start.row < 1) start.row = 1;
}

// Redraws the line from its start, blanks what is left of a longer earlier text, and puts
// the cursor at the editor's cursor.
void drawLine(LineStart& start, const LineEditor& editor, std::size_t shownLength) {
  Screen& s = screen();
  followScrolling(start);
  placeCursor(s, start.row, start.column);
  for (char ch : editor.text) writeChar(s, static_cast<std::uint8_t>(ch));
  for (std::size_t i = editor.text.size(); i < shownLength; ++i) writeChar(s, ' ');
  // The writes above may have scrolled the screen again, so the start must be corrected before the
  // cursor's row is worked out from it.
  followScrolling(start);
  // With the start in column 3 and the cursor after 78 characters the offset is 2 + 78 = 80, which
  // gives column 1 of the row below.
  const std::size_t offset = static_cast<std::size_t>(start.column - 1) + editor.cursor;
  const int row = start.row + static_cast<int>(offset / screenColumns);
  const int column = static_cast<int>(offset % screenColumns) + 1;
  // Text that ends exactly in column 80, with no blanks written after it, has not moved to the
  // next row yet. Restoring the waiting state keeps it so; a plain placeCursor would clear it.
  if (column == 1 && editor.cursor > 0 && editor.cursor == editor.text.size() &&
      editor.cursor >= shownLength) {
    placeCursor(s, row - 1, screenColumns);
    s.waitingAtRowEnd = true;
  } else {
    placeCursor(s, row > textAreaRows ? textAreaRows : row, column);
  }
}

bool isTypedCharacter(const std::string& key) {
  return key.size() == 1 && static_cast<std::uint8_t>(key[0]) >= 0x20;
}

// The length limit holds only where the text would grow, so a full line can still be overtyped.
// Overtyping at the end of the text appends.
void typeCharacter(LineEditor& editor, char ch) {
  if (editor.inserting || editor.cursor == editor.text.size()) {
    if (editor.text.size() >= maxAnswerLength) return;
    editor.text.insert(editor.cursor, 1, ch);
  } else {
    editor.text[editor.cursor] = ch;
  }
  ++editor.cursor;
}

void editExtended(LineEditor& editor, char scanCode) {
  switch (scanCode) {
    case scanLeft:
      if (editor.cursor > 0) --editor.cursor;
      break;
    case scanRight:
      if (editor.cursor < editor.text.size()) ++editor.cursor;
      break;
    case scanHome:
      editor.cursor = 0;
      break;
    case scanEnd:
      editor.cursor = editor.text.size();
      break;
    case scanInsert:
      editor.inserting = !editor.inserting;
      break;
    case scanDelete:
      if (editor.cursor < editor.text.size()) editor.text.erase(editor.cursor, 1);
      break;
    default:
      break;
  }
}

void redoFromStart(bool overflow) {
  printText("", endLine);
  if (overflow) printText("Overflow", endLine);
  printText("Redo from start", endLine);
}

}  // namespace

EditResult applyKey(LineEditor& editor, const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') {
    editExtended(editor, key[1]);
  } else if (isTypedCharacter(key)) {
    typeCharacter(editor, key[0]);
  } else if (key.size() == 1) {
    switch (key[0]) {
      case keyEnter:
      case keyLineFeed:
        return EditResult::finished;
      case keyBackspace:
        // The decrement comes first: with the cursor at 3, index 2 is erased and the cursor stays
        // at 2.
        if (editor.cursor > 0) editor.text.erase(--editor.cursor, 1);
        break;
      case keyEscape:
        editor.text.clear();
        editor.cursor = 0;
        break;
      default:
        break;
    }
  }
  return EditResult::editing;
}

std::string readLine() {
  LineEditor editor;
  LineStart start = startAtCursor();
  std::size_t shownLength = 0;
  for (;;) {
    const std::string key = nextKey();
    if (applyKey(editor, key) == EditResult::finished) break;
    drawLine(start, editor, shownLength);
    shownLength = std::max(shownLength, editor.text.size());
  }
  // Enter may come with the cursor in the middle of a line several rows long; moving it to the end
  // makes endLineOn leave the last of those rows.
  editor.cursor = editor.text.size();
  // Passing the text's own length writes no blanks, so a line that exactly fills its row stays in
  // the waiting state and endLineOn moves down one row, not two.
  drawLine(start, editor, editor.text.size());
  endLineOn(screen());
  return editor.text;
}

std::string askText(std::string_view prompt) {
  for (;;) {
    printText(std::string(prompt) + "? ", stayOnLine);
    if (auto item = text::cutTextItem(readLine())) return *item;
    redoFromStart(false);
  }
}

float askNumber(std::string_view prompt) {
  for (;;) {
    printText(std::string(prompt) + "? ", stayOnLine);
    const text::ParsedNumber number = text::cutNumberItem(readLine());
    if (number.status == text::NumberStatus::ok) return number.value;
    redoFromStart(number.status == text::NumberStatus::overflow);
  }
}

}  // namespace console
