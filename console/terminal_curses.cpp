#include "terminal_curses.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "keymap.h"
#include "terminal.h"
#include "terminal_capabilities.h"
#include "terminal_draw.h"

namespace console {

namespace {

constexpr std::array stopSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

volatile std::sig_atomic_t pendingStopSignal = 0;

void noteStopSignal(int signalNumber) {
  if (pendingStopSignal == 0) pendingStopSignal = signalNumber;
}

// Set after a suspension, a resize and at the start: the next update sends everything.
volatile std::sig_atomic_t repaintPending = 1;

struct TerminalState {
  SCREEN* screen = nullptr;
  TerminalCapabilities capabilities;
  Screen model;             // the model last presented, repainted after a resize or a stop
  TerminalShown shown;      // what the terminal shows of it
  bool modelShown = false;  // the terminal shows the model (and not the notice of a small one)
  // Plain colours and the cursor where curses last left it, before curses gives the
  // terminal back: its own idea of the terminal is the blank screen of the set-up.
  std::string restore;
  void (*cursesSuspend)(int) = nullptr;
};

TerminalState terminal;

// Holds the stop signals, SIGTSTP and SIGWINCH back while the keys are drained, so that one
// arriving just before the wait still ends that wait (ppoll lets them in atomically).
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : stopSignals) sigaddset(&held, signalNumber);
    sigaddset(&held, SIGTSTP);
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

// One write for the whole update; a terminal that is gone is noticed by the next wait.
void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0)
      bytes.remove_prefix(static_cast<std::size_t>(written));
    else if (written == 0 || errno != EINTR)
      return;
  }
}

// Curses suspends the program and, resumed, shows its own blank screen: the colours go back
// to plain before and the whole model is sent again after.
void suspendAndRepaint(int signalNumber) {
  const int savedErrno = errno;
  writeAll(terminal.restore);
  terminal.cursesSuspend(signalNumber);
  repaintPending = 1;
  errno = savedErrno;
}

void takeOverSuspend() {
  struct sigaction cursesAction {};
  sigaction(SIGTSTP, nullptr, &cursesAction);
  if ((cursesAction.sa_flags & SA_SIGINFO) != 0 || cursesAction.sa_handler == SIG_DFL ||
      cursesAction.sa_handler == SIG_IGN)
    return;  // curses does not suspend: the stop signal stays as it was
  terminal.cursesSuspend = cursesAction.sa_handler;
  struct sigaction action = cursesAction;
  action.sa_handler = suspendAndRepaint;
  sigaction(SIGTSTP, &action, nullptr);
}

void readCapabilities(bool unicode) {
  terminal.capabilities = readTerminalCapabilities(unicode);
  terminal.restore = terminal.capabilities.resetAttributes +
                     parameterised(terminal.capabilities.cursorAddress, 0, 0);
}

bool modelFits() {
  return LINES >= textAreaRows && COLS >= screenColumns;
}

void appendTooSmallNotice(std::string& out) {
  const std::array<std::string, 4> notice{
      "The terminal is too small.",
      "It needs 80 columns, 24 rows;",
      "it has " + std::to_string(COLS) + " columns, " + std::to_string(LINES) + " rows.",
      "Please enlarge it.",
  };
  for (int row = 0; row < static_cast<int>(notice.size()) && row < LINES; ++row) {
    out += parameterised(terminal.capabilities.cursorAddress, row, 0);
    out += notice[static_cast<std::size_t>(row)].substr(0, static_cast<std::size_t>(COLS));
  }
  out += parameterised(terminal.capabilities.cursorAddress, 0, 0);
}

// The whole model after a clear, or the notice when the terminal is too small for it.
void repaintAll() {
  repaintPending = 0;
  std::string out;
  appendClear(out, terminal.shown, terminal.capabilities);
  terminal.modelShown = modelFits();
  if (terminal.modelShown)
    appendUpdate(out, terminal.shown, terminal.model, terminal.capabilities, LINES);
  else
    appendTooSmallNotice(out);
  writeAll(out);
}

// Why TERM cannot be used, asked of terminfo before newterm (a newterm that fails leaks its
// set-up); empty when it can.
std::string unusableTerminalType() {
  const char* type = std::getenv("TERM");
  if (type == nullptr) return "TERM is not set";
  std::string unknown = "unknown terminal type \"" + std::string(type) + "\"";
  int result = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &result) != OK) return unknown;
  const bool addressable = cursor_address != nullptr;
  del_curterm(cur_term);
  if (!addressable) return "the terminal type \"" + std::string(type) + "\" cannot move the cursor";
  return {};
}

void addKey(std::deque<std::string>& keys, std::optional<std::string> key) {
  if (key) keys.push_back(std::move(*key));
}

// Takes everything curses has buffered. A lone Escape comes through after the escape delay.
// After a resize curses would repaint its own blank screen at the next key: it does so now,
// and the whole model follows.
void drainInput(std::deque<std::string>& keys) {
  wint_t input = 0;
  for (;;) {
    const int kind = get_wch(&input);
    if (kind == ERR) return;
    if (kind != KEY_CODE_YES) {
      addKey(keys, keyTextForCharacter(static_cast<char32_t>(input)));
    } else if (input == KEY_RESIZE) {
      refresh();
      repaintPending = 1;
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
  const bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Caught before curses starts, so that curses leaves these signals to us.
  catchStopSignals();
  error = unusableTerminalType();
  if (!error.empty()) return false;
  terminal.screen = newterm(nullptr, stdout, stdin);
  if (terminal.screen == nullptr) {
    error = "the terminal cannot be set up";
    return false;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  typeahead(-1);  // curses' one update is never cut short for a key
  timeout(0);
  readCapabilities(unicode);
  curs_set(1);
  takeOverSuspend();
  // Curses clears the screen once; from here on the model is drawn here, and curses, whose
  // screen is never touched again, sends nothing more until the terminal is given back.
  refresh();
  repaintPending = 1;
  return true;
}

void closeTerminal() {
  writeAll(terminal.restore);
  endwin();
  delscreen(terminal.screen);
  terminal.screen = nullptr;
}

void terminalPresent(const Screen& screen) {
  terminal.model = screen;
  if (repaintPending != 0 || !terminal.modelShown || !modelFits()) {
    repaintAll();
    return;
  }
  std::string out;
  appendUpdate(out, terminal.shown, screen, terminal.capabilities, LINES);
  writeAll(out);
}

void terminalFetchKeys(std::deque<std::string>& keys, bool wait) {
  const SignalsHeldBack held;
  for (;;) {
    if (pendingStopSignal != 0) throw Interrupted{pendingStopSignal};
    const std::size_t before = keys.size();
    drainInput(keys);
    if (repaintPending != 0) repaintAll();
    if (!wait || keys.size() > before) return;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (ppoll(&input, 1, nullptr, &held.normalMask()) > 0 &&
        (input.revents & (POLLHUP | POLLERR | POLLNVAL)))
      noteStopSignal(SIGHUP);  // the terminal is gone
  }
}

}  // namespace console
