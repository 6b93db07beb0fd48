// The floor for the bench's terminal figures: the least an ncursesw program does on this
// terminal. It sets the terminal up as the programs do, paints one full screen in one colour
// pair, then shows each key it reads at one place ("$" for Escape) and waits in a blocking read;
// q ends it.
#include <curses.h>

#include <clocale>
#include <cwchar>
#include <string_view>

namespace {

constexpr int echoRow = 11;  // 0-based, as curses counts
constexpr int echoColumn = 39;
constexpr short screenPair = 1;
constexpr std::wstring_view title = L"Minimal terminal program: type a key, q ends.";

void drawCell(int row, int column, wchar_t glyph) {
  const wchar_t text[2] = {glyph, L'\0'};
  cchar_t cell;
  setcchar(&cell, text, A_NORMAL, screenPair, nullptr);
  mvadd_wch(row, column, &cell);
}

void paintScreen() {
  for (int row = 0; row < LINES; ++row)
    for (int column = 0; column < COLS; ++column)
      drawCell(row, column,
               row == 0 && column < static_cast<int>(title.size()) ? title[column] : L' ');
  move(echoRow, echoColumn);
  refresh();
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return 2;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  init_pair(screenPair, COLOR_WHITE, COLOR_BLUE);
  paintScreen();
  wint_t key = 0;
  for (;;) {
    const int kind = get_wch(&key);
    if (kind == ERR) break;  // the terminal is gone
    if (kind == OK && key == L'q') break;
    const bool printable = kind == OK && key >= L' ' && key < 0x7F;
    drawCell(echoRow, echoColumn, printable ? static_cast<wchar_t>(key) : L'$');
    move(echoRow, echoColumn);
    refresh();
  }
  endwin();
  delscreen(screen);
  return 0;
}
