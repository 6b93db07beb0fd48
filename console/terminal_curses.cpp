#include "terminal_curses.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "glyphs.h"
#include "keymap.h"
#include "terminal.h"

namespace console {

namespace {

constexpr std::array stopSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

volatile std::sig_atomic_t pendingStopSignal = 0;

void noteStopSignal(int signalNumber) {
  if (pendingStopSignal == 0) pendingStopSignal = signalNumber;
}

// PC colours 0-7 as curses colours; the table is its own inverse.
constexpr std::array<short, 8> cursesColours{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int brightBit = 8;

// sixteen: every PC pair has a curses pair of its own (1 + bg * 16 + fg).
// eightAndBold: 64 pairs of base colours, numbered so that pair 0 is white on black; a bright
// foreground is its base colour in bold. monochrome: bold for bright, reverse for a background.
enum class ColourMode { sixteen, eightAndBold, monochrome };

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

struct TerminalState {
  SCREEN* screen = nullptr;
  ColourMode colours = ColourMode::monochrome;
  bool unicode = false;     // the locale can show every glyph
  Screen shown;             // the model last presented, repainted after a resize
  Screen drawn;             // its cells as handed to curses
  bool shownDrawn = false;  // curses holds `drawn` (and not the notice of a small terminal)
};

TerminalState terminal;

// Holds the stop signals and SIGWINCH back while the keys are drained, so that one arriving
// just before the wait still ends that wait (ppoll lets them in atomically).
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : stopSignals) sigaddset(&held, signalNumber);
    sigaddset(&held, SIGWINCH);
    sigprocmask(SIG_BLOCK, &held, &normalMask_);
  }
  ~SignalsHeldBack() { sigprocmask(SIG_SETMASK, &normalMask_, nullptr); }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;
  const sigset_t& normalMask() const { return normalMask_; }

 private:
  sigset_t normalMask_;
};

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : stopSignals) sigaction(signalNumber, &action, nullptr);
}

short cursesForeground(int pcColour) {
  return static_cast<short>(cursesColours[pcColour & 7] + (pcColour & brightBit));
}

short eightColourPair(short foreground, short background) {
  return static_cast<short>(background * 8 + (foreground ^ COLOR_WHITE));
}

void setUpColours() {
  terminal.colours = ColourMode::monochrome;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    terminal.colours = ColourMode::sixteen;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + bg * 16 + fg), cursesForeground(fg), cursesColours[bg]);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    terminal.colours = ColourMode::eightAndBold;
    for (short bg = 0; bg < 8; ++bg)
      for (short fg = 0; fg < 8; ++fg)
        if (eightColourPair(fg, bg) != 0) init_pair(eightColourPair(fg, bg), fg, bg);
  }
}

wchar_t shownGlyph(std::uint8_t byte) {
  const char32_t glyph = glyphOf(byte);
  if (terminal.unicode || glyph < 0x80) return static_cast<wchar_t>(glyph);
  if (byte < 0x20) return static_cast<wchar_t>(lowStandIns[byte]);
  if (byte < 0x80) return static_cast<wchar_t>(houseStandIn);
  return static_cast<wchar_t>(highStandIns[byte - 0x80]);
}

void drawCell(int row, int column, const Cell& cell) {
  const wchar_t text[2] = {shownGlyph(cell.ch), L'\0'};
  attr_t attributes = A_NORMAL;
  short pair = 0;
  switch (terminal.colours) {
    case ColourMode::sixteen:
      pair = static_cast<short>(1 + cell.bg * 16 + cell.fg);
      break;
    case ColourMode::eightAndBold:
      pair = eightColourPair(cursesColours[cell.fg & 7], cursesColours[cell.bg & 7]);
      if (cell.fg & brightBit) attributes |= A_BOLD;
      break;
    case ColourMode::monochrome:
      if (cell.fg & brightBit) attributes |= A_BOLD;
      if (cell.bg != 0) attributes |= A_REVERSE;
      break;
  }
  cchar_t shown;
  setcchar(&shown, text, attributes, pair, nullptr);
  // The bottom-right cell of an 80x24 terminal reports ERR but is drawn.
  mvadd_wch(row - 1, column - 1, &shown);
}

void showTooSmallNotice() {
  erase();
  const std::array<std::string, 4> notice{
      "The terminal is too small.",
      "It needs 80 columns, 24 rows;",
      "it has " + std::to_string(COLS) + " columns, " + std::to_string(LINES) + " rows.",
      "Please enlarge it.",
  };
  for (int row = 0; row < static_cast<int>(notice.size()) && row < LINES; ++row)
    mvaddnstr(row, 0, notice[row].c_str(), COLS);
  move(0, 0);
}

// A blank in colour shows only its background, so its foreground can be anything (not so in
// monochrome, where a blank with a background is reversed and its bold shows).
bool isBlank(const Cell& cell) {
  constexpr std::uint8_t nul = 0x00;
  constexpr std::uint8_t nonBreakingSpace = 0xFF;
  return cell.ch == ' ' || cell.ch == nul || cell.ch == nonBreakingSpace;
}

// The foreground the blanks at the start of a row are drawn in: that of the row's first other
// cell, so that it depends only on what can be seen.
// The cells of a row, left to right.
std::span<const Cell, screenColumns> rowOf(const Screen& screen, int row) {
  return std::span<const Cell, screenColumns>(&cellAt(screen, row, 1), screenColumns);
}

std::uint8_t leadingForeground(std::span<const Cell, screenColumns> cells) {
  for (const Cell& cell : cells)
    if (!isBlank(cell)) return cell.fg;
  return Cell{}.fg;
}

// Rows 1-24 at the top left (the programs never write row 25), every cell or only those that
// differ from what curses holds. The programs redraw their whole screen for every key: curses
// would find most cells unchanged, but only after every cell was built, so rows equal to the
// last model are passed over whole. A blank is drawn in the foreground of the cell before it
// on its row, so that a space between two words in one colour costs no colour change and a
// blank changes only when what can be seen changes (the console leaves blanks in whatever
// colour is in force).
void drawModel(const Screen& model, bool onlyChanges) {
  for (int row = 1; row <= textAreaRows; ++row) {
    const auto cells = rowOf(model, row);
    if (onlyChanges && std::ranges::equal(cells, rowOf(terminal.shown, row))) continue;
    Cell* drawn = &cellAt(terminal.drawn, row, 1);
    std::uint8_t foreground = leadingForeground(cells);
    for (int column = 1; column <= screenColumns; ++column, ++drawn) {
      Cell cell = cells[static_cast<std::size_t>(column - 1)];
      if (isBlank(cell) && terminal.colours != ColourMode::monochrome) cell.fg = foreground;
      foreground = cell.fg;
      if (onlyChanges && *drawn == cell) continue;
      drawCell(row, column, cell);
      *drawn = cell;
    }
  }
  terminal.shown = model;
  move(std::min(model.row, LINES) - 1, model.column - 1);
}

bool modelFits() {
  return LINES >= textAreaRows && COLS >= screenColumns;
}

void drawShownModel() {
  terminal.shownDrawn = modelFits();
  if (terminal.shownDrawn)
    drawModel(terminal.shown, false);
  else
    showTooSmallNotice();
  refresh();
}

// Whether terminfo knows TERM, asked before newterm: a newterm that fails leaks its set-up.
bool terminalTypeKnown() {
  int result = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &result) != OK) return false;
  del_curterm(cur_term);
  return true;
}

void addKey(std::deque<std::string>& keys, std::optional<std::string> key) {
  if (key) keys.push_back(std::move(*key));
}

// Takes everything curses has buffered. A lone Escape comes through after the escape delay.
void drainInput(std::deque<std::string>& keys) {
  wint_t input = 0;
  for (;;) {
    const int kind = get_wch(&input);
    if (kind == ERR) return;
    if (kind != KEY_CODE_YES) {
      addKey(keys, keyTextForCharacter(static_cast<char32_t>(input)));
    } else if (input == KEY_RESIZE) {
      drawShownModel();
    } else if (auto key = keyTextForCode(static_cast<int>(input))) {
      addKey(keys, std::move(key));
    } else if (const char* name = keyname(static_cast<int>(input))) {
      addKey(keys, keyTextForName(name));
    }
  }
}

}  // namespace

bool openTerminal(std::string& error) {
  std::setlocale(LC_ALL, "");
  terminal.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Caught before curses starts, so that curses leaves these signals to us.
  catchStopSignals();
  if (terminalTypeKnown()) terminal.screen = newterm(nullptr, stdout, stdin);
  if (terminal.screen == nullptr) {
    const char* type = std::getenv("TERM");
    error = type ? "unknown terminal type \"" + std::string(type) + "\"" : "TERM is not set";
    return false;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  typeahead(-1);  // an update is never cut short for a key: it costs two polls less
  timeout(0);
  setUpColours();
  curs_set(1);
  return true;
}

void closeTerminal() {
  endwin();
  delscreen(terminal.screen);
  terminal.screen = nullptr;
}

void terminalPresent(const Screen& screen) {
  if (terminal.shownDrawn && modelFits()) {
    drawModel(screen, true);
    refresh();
  } else {
    terminal.shown = screen;
    drawShownModel();
  }
}

void terminalFetchKeys(std::deque<std::string>& keys, bool wait) {
  const SignalsHeldBack held;
  for (;;) {
    if (pendingStopSignal != 0) throw Interrupted{pendingStopSignal};
    const std::size_t before = keys.size();
    drainInput(keys);
    if (!wait || keys.size() > before) return;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (ppoll(&input, 1, nullptr, &held.normalMask()) > 0 &&
        (input.revents & (POLLHUP | POLLERR | POLLNVAL)))
      noteStopSignal(SIGHUP);  // the terminal is gone
  }
}

}  // namespace console
