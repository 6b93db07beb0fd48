// The real terminal: one owner, and how it is taken and given back (docs/terminal.md tells the
// same for readers of the code).
//
// The screen belongs to the renderer (terminal_draw.h): while the program runs, every byte that
// reaches the terminal is written here, one write per update. The curses library is used only
// for terminfo: setupterm reads the terminal's description once, at open, and tiparm and the
// terminfo variables give its strings (their padding done as curses' output does). Nothing of
// curses draws, refreshes, reads a key or sets a mode: there is no newterm, no refresh and no
// endwin.
//
// Taking the terminal: the line settings found at open are kept; the program's own modes
// (programModes) go in with tcsetattr; the alternate screen is entered and the cursor shown.
// Giving it back (at the end, at a suspend, and in the handler of a fault signal): the colours
// reset, the cursor shown, the alternate screen left, the kept settings put back exactly.
//
// Keys: standard input is read here and decoded by the pure decoder of key_decoder.h. A wait for
// a key blocks in ppoll; only while an incomplete sequence is pending does it wait with a timeout
// (escapeWait), after which the sequence counts as complete.
//
// Signals only leave notes (terminal_signals.h), acted on at the next wait for a key, so after
// any file write under way: an end signal ends the wait with Interrupted. A suspend gives the
// terminal back and stops the process with SIGSTOP (the TSTP that a program in an orphaned
// process group gets with the default action would be discarded); the SIGCONT that resumes it
// takes the terminal again and repaints the whole model. A resize reads the size (TIOCGWINSZ)
// and repaints the whole model, or the notice of a terminal too small for it; while the notice
// hides the screen, keys are thrown away, so that none acts unseen.
#include "terminal_tty.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "key_decoder.h"
#include "terminal.h"
#include "terminal_capabilities.h"
#include "terminal_draw.h"
#include "terminal_signals.h"

namespace console {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int fallbackRows = 24;
constexpr int fallbackColumns = 80;

struct TerminalState {
  TerminalCapabilities capabilities;
  TypedEncoding encoding = TypedEncoding::locale;
  termios found{};              // the line settings at open, put back exactly
  termios ownModes{};           // the program's
  std::string enter;            // the alternate screen, the cursor shown
  std::string giveBack;         // plain colours, the cursor shown, the normal screen
  int height = fallbackRows;    // the terminal's size: rows
  int width = fallbackColumns;  // and columns
  Screen model;                 // the model last presented, repainted after a resize or a stop
  TerminalShown shown;          // what the terminal shows of it
  bool modelShown = false;      // the terminal shows the model (and not the notice of a small one)
  bool repaintPending = true;
  std::string input;  // bytes read and not decoded yet: the start of a sequence
  Clock::time_point lastInput;
};

TerminalState terminal;

// Keys arrive byte by byte at once (VMIN 0, VTIME 0: a read never blocks; ppoll waits), without
// echo or line editing; CR, Ctrl-S and Ctrl-Q arrive as bytes. Keyboard signals stay on for the
// suspend key only: Ctrl-C and Ctrl-\ arrive as bytes. Output is left as it was.
termios programModes(const termios& found) {
  termios modes = found;
  modes.c_iflag &= ~(BRKINT | ICRNL | IGNCR | INLCR | ISTRIP | IXON | INPCK | PARMRK);
  modes.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

void setLineSettings(const termios& settings) {
  while (tcsetattr(STDIN_FILENO, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

// Reads the description of TERM (once: it stays for the run); why it cannot be used, or empty.
std::string readTerminalDescription() {
  const char* type = std::getenv("TERM");
  if (type == nullptr) return "TERM is not set";
  int result = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &result) != OK)
    return "unknown terminal type \"" + std::string(type) + "\"";
  if (cursor_address == nullptr) {
    del_curterm(cur_term);
    return "the terminal type \"" + std::string(type) + "\" cannot move the cursor";
  }
  return {};
}

void readSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    terminal.height = size.ws_row;
    terminal.width = size.ws_col;
    return;
  }
  const int described[] = {tigetnum("lines"), tigetnum("cols")};
  terminal.height = described[0] > 0 ? described[0] : fallbackRows;
  terminal.width = described[1] > 0 ? described[1] : fallbackColumns;
}

// The program's modes, the alternate screen and the cursor; the whole model follows.
void takeTerminal() {
  armFaultRestore(terminal.giveBack, terminal.found);
  setLineSettings(terminal.ownModes);
  writeToTerminal(terminal.enter);
  readSize();
  terminal.repaintPending = true;
}

// The cursor goes to the bottom row first, where a terminal without an alternate screen goes on.
void giveTerminalBack() {
  writeToTerminal(cursorAddressBytes(terminal.capabilities, terminal.height - 1, 0) +
                  terminal.giveBack);
  setLineSettings(terminal.found);
  disarmFaultRestore();
}

void suspend() {
  giveTerminalBack();
  raise(SIGSTOP);
  dropHeldContinue();
  takeTerminal();
}

bool modelFits() {
  return terminal.height >= textAreaRows && terminal.width >= screenColumns;
}

void appendTooSmallNotice(std::string& out) {
  const std::array<std::string, 4> notice{
      "The terminal is too small.",
      "It needs 80 columns, 24 rows;",
      "it has " + std::to_string(terminal.width) + " columns, " + std::to_string(terminal.height) +
          " rows.",
      "Please enlarge it.",
  };
  for (int row = 0; row < static_cast<int>(notice.size()) && row < terminal.height; ++row) {
    out += cursorAddressBytes(terminal.capabilities, row, 0);
    out +=
        notice[static_cast<std::size_t>(row)].substr(0, static_cast<std::size_t>(terminal.width));
  }
  out += cursorAddressBytes(terminal.capabilities, 0, 0);
}

// The whole model after a clear, or the notice when the terminal is too small for it.
void repaintAll() {
  terminal.repaintPending = false;
  std::string out;
  appendClear(out, terminal.shown, terminal.capabilities);
  terminal.modelShown = modelFits();
  if (terminal.modelShown)
    appendUpdate(out, terminal.shown, terminal.model, terminal.capabilities, terminal.height);
  else
    appendTooSmallNotice(out);
  writeToTerminal(out);
}

// Acts on the signals noted since the last look.
void actOnSignals() {
  if (const int signalNumber = endSignalNoted()) throw Interrupted{signalNumber};
  if (takeSuspendRequest()) suspend();
  if (takeContinued()) takeTerminal();  // after a stop from outside: modes and screen again
  if (takeResize()) {
    readSize();
    terminal.repaintPending = true;
  }
}

// Reads what the terminal has sent and decodes it. While the notice of a small terminal hides
// the screen, the keys are thrown away.
void readKeys(std::deque<std::string>& keys) {
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    terminal.input.append(buffer.data(), static_cast<std::size_t>(got));
    terminal.lastInput = Clock::now();
    if (static_cast<std::size_t>(got) < buffer.size()) break;
  }
  if (terminal.input.empty()) return;
  const bool nothingFollows = Clock::now() - terminal.lastInput >= escapeWait;
  DecodedKeys decoded = decodeKeys(terminal.input, terminal.encoding, nothingFollows);
  terminal.input.erase(0, decoded.used);
  if (!terminal.modelShown) return;
  for (std::string& key : decoded.keys) keys.push_back(std::move(key));
}

// Blocks until input comes or a held signal arrives; while a sequence is pending, no longer
// than until escapeWait has passed since its last byte.
void waitForInput(const sigset_t& normalMask) {
  timespec timeout{};
  const timespec* limit = nullptr;
  if (!terminal.input.empty()) {
    const std::chrono::nanoseconds left = escapeWait - (Clock::now() - terminal.lastInput);
    const auto nanoseconds = std::max<std::chrono::nanoseconds::rep>(left.count(), 0);
    timeout.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    limit = &timeout;
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (ppoll(&input, 1, limit, &normalMask) > 0 &&
      (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
    noteTerminalGone();
}

}  // namespace

bool openTerminal(std::string& error) {
  std::setlocale(LC_ALL, "");
  const bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  catchTerminalSignals();
  error = readTerminalDescription();
  if (!error.empty()) return false;
  if (tcgetattr(STDIN_FILENO, &terminal.found) != 0) {
    del_curterm(cur_term);
    error = "the terminal's settings cannot be read";
    return false;
  }
  terminal.ownModes = programModes(terminal.found);
  terminal.capabilities = readTerminalCapabilities(unicode);
  terminal.encoding = unicode ? TypedEncoding::utf8 : TypedEncoding::locale;
  terminal.enter = paddedCapability(enter_ca_mode) + paddedCapability(cursor_normal);
  terminal.giveBack = terminal.capabilities.resetAttributes + paddedCapability(cursor_normal) +
                      paddedCapability(exit_ca_mode);
  takeTerminal();
  return true;
}

void closeTerminal() {
  giveTerminalBack();
  del_curterm(cur_term);
}

std::string visibleText(std::string_view text) {
  std::string shown;
  for (char byte : text)
    shown += glyphBytes(static_cast<std::uint8_t>(byte), terminal.capabilities.unicode);
  return shown;
}

void terminalPresent(const Screen& screen) {
  terminal.model = screen;
  if (terminal.repaintPending) {
    repaintAll();
  } else if (terminal.modelShown) {
    std::string out;
    appendUpdate(out, terminal.shown, screen, terminal.capabilities, terminal.height);
    writeToTerminal(out);
  }
}

void terminalFetchKeys(std::deque<std::string>& keys, bool wait) {
  const SignalsHeldBack held;
  for (;;) {
    actOnSignals();
    if (terminal.repaintPending) repaintAll();
    const std::size_t before = keys.size();
    readKeys(keys);
    if (!wait || keys.size() > before) return;
    waitForInput(held.normalMask());
  }
}

}  // namespace console
