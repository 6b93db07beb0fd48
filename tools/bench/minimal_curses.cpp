// The floor for the bench's terminal figures: the least an ncursesw program does on this
// terminal. It sets the terminal up as the programs do and, by default, paints one full screen
// in one colour pair, then shows each key it reads at one place ("$" for Escape) and waits in a
// blocking read; q ends it. Given a file of pictures (picture_file.h), it draws the first and
// then the next one at each key, in turn, so that curses' own bytes and time for the programs'
// own pictures can be measured.
#include <curses.h>

#include <clocale>
#include <cwchar>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "picture_file.h"

namespace {

constexpr int echoRow = 11;  // 0-based, as curses counts
constexpr int echoColumn = 39;
constexpr short screenPair = 1;
constexpr std::wstring_view title = L"Minimal terminal program: type a key, q ends.";

void drawCell(int row, int column, wchar_t glyph, attr_t attributes, short pair) {
  const wchar_t text[2] = {glyph, L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attributes, pair, nullptr);
  mvadd_wch(row, column, &cell);  // ERR in the bottom-right cell, which is drawn all the same
}

void paintScreen() {
  for (int row = 0; row < LINES; ++row)
    for (int column = 0; column < COLS; ++column)
      drawCell(row, column,
               row == 0 && column < static_cast<int>(title.size()) ? title[column] : L' ', A_NORMAL,
               screenPair);
  move(echoRow, echoColumn);
  refresh();
}

void echoKeys() {
  init_pair(screenPair, COLOR_WHITE, COLOR_BLUE);
  paintScreen();
  wint_t key = 0;
  for (;;) {
    const int kind = get_wch(&key);
    if (kind == ERR) break;  // the terminal is gone
    if (kind == OK && key == L'q') break;
    const bool printable = kind == OK && key >= L' ' && key < 0x7F;
    drawCell(echoRow, echoColumn, printable ? static_cast<wchar_t>(key) : L'$', A_NORMAL,
             screenPair);
    move(echoRow, echoColumn);
    refresh();
  }
}

// A colour pair for each foreground and background met, made when first needed.
class Pairs {
 public:
  short of(int foreground, int background) {
    const auto [place, added] = pairs_.try_emplace({foreground, background}, next_);
    if (added) init_pair(next_++, static_cast<short>(foreground), static_cast<short>(background));
    return place->second;
  }

 private:
  std::map<std::pair<int, int>, short> pairs_;
  short next_ = 1;
};

void drawPicture(const bench::Picture& picture, Pairs& pairs) {
  const int columns = picture.header.columns;
  for (int row = 0; row < picture.header.rows && row < LINES; ++row)
    for (int column = 0; column < columns && column < COLS; ++column) {
      const bench::PictureCell& cell =
          picture.cells[static_cast<std::size_t>(row * columns + column)];
      drawCell(row, column, static_cast<wchar_t>(cell.glyph), cell.bold != 0 ? A_BOLD : A_NORMAL,
               pairs.of(cell.foreground, cell.background));
    }
  move(picture.header.cursorRow - 1, picture.header.cursorColumn - 1);
  refresh();
}

void showPictures(const std::vector<bench::Picture>& pictures) {
  use_default_colors();  // a cell the program never painted has the default colours
  Pairs pairs;
  std::size_t shown = 0;
  drawPicture(pictures[shown], pairs);
  wint_t key = 0;
  while (get_wch(&key) != ERR) {
    shown = (shown + 1) % pictures.size();
    drawPicture(pictures[shown], pairs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::vector<bench::Picture> pictures;
  if (argc > 1) {
    pictures = bench::readPictures(argv[1]);
    if (pictures.empty()) return 2;
  }
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return 2;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  if (pictures.empty())
    echoKeys();
  else
    showPictures(pictures);
  endwin();
  delscreen(screen);
  return 0;
}
