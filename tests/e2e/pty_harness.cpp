/*
 * Starts a program on a pseudo-terminal, passes what it writes to a libvterm emulator, and answers
 * questions about the resulting screen. Output enters through pump, which the waits, running and a
 * blocked sendBytes call; the screen queries only read the emulator, so new output shows up in
 * them only after a pump. Input goes through sendBytes to the same master descriptor that carries
 * the emulator's own replies. Once running has reaped the child, exitStatus_ is set and the
 * process id is no longer signalled or waited for. runPiped is separate and uses plain pipes
 * without an emulator.
 */
#include "pty_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "terminfo_key.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Terminal colour index 0-7 -> PC colour; the table is its own inverse.
constexpr std::array<int, 8> pcColourOfIndex{0, 4, 2, 6, 1, 5, 3, 7};

constexpr auto resendInterval = 100ms;
// Upper limit of one poll inside waitUntil, so a condition that does not depend on terminal
// output, such as a file's content, is still rechecked about every 50 ms.
constexpr auto pumpSlice = 50ms;

// Returns -1 for direct RGB colours as well as for the default. The default flag is separate from
// the colour's type, so it is tested first.
int colourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
  return colour.indexed.idx;
}

// The field that does not apply keeps its default: an exit with 2 gives code 2 and signal 0, a
// death by signal 15 gives code -1 and signal 15.
ExitStatus statusOf(int waitStatus) {
  ExitStatus status;
  if (WIFEXITED(waitStatus)) status.code = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) status.signal = WTERMSIG(waitStatus);
  return status;
}

// The result points into the caller's strings without copying them, so they must stay alive and
// unchanged until execv. The closing null marks the end of the list for execv.
std::vector<char*> argumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Blocks until end of file or an error other than EINTR. End of file comes only when every write
// end of the pipe is closed.
void readAll(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+263A, for example, becomes E2 98 BA.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int pcForeground(const ShownCell& cell) {
  if (cell.foreground < 0 || cell.foreground > 15) return -1;
  // The low three bits select the base colour. Index 11 and a bold index 3 both give 6 + 8 = 14;
  // index 12 gives 1 + 8 = 9.
  const int base = pcColourOfIndex[cell.foreground & 7];
  return cell.foreground >= 8 || cell.bold ? base + 8 : base;
}

int pcBackground(const ShownCell& cell) {
  if (cell.background < 0 || cell.background > 7) return -1;
  return pcColourOfIndex[cell.background];
}

PtySession::PtySession(const Launch& launch) : term_(launch.term) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(launch.rows);
  size.ws_col = static_cast<unsigned short>(launch.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  // Close-on-exec keeps these descriptors out of the program, which gets the terminal only as its
  // standard streams.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, so the program cannot have changed the settings yet.
  tcgetattr(slave_, &initialSettings_);
  const std::vector<char*> argv = argumentVector(launch.program, launch.arguments);
  child_ = fork();
  if (child_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child_ == 0) {
    // In the child: only async-signal-safe work until exec.
    close(master_);
    // Makes the child a session leader with the slave as its controlling terminal and standard
    // streams.
    if (login_tty(slave_) != 0) _exit(126);
    if (chdir(launch.directory.c_str()) != 0) _exit(126);
    setenv("TERM", launch.term.c_str(), 1);
    setenv("LANG", launch.lang.c_str(), 1);
    // LC_ALL and LC_CTYPE would take precedence over LANG, and LINES and COLUMNS could hide the
    // real window size from the program.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    ::signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // pump reads until nothing is left; on a blocking descriptor its last read would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  vterm_ = vterm_new(launch.rows, launch.columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, onOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm keeps the pointer to the callbacks, which is why they are a member and not a local.
  callbacks_.settermprop = onTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  if (!exitStatus_ && child_ > 0) {
    // SIGKILL also ends a stopped program, so the waitpid below does not wait for one that ignores
    // milder signals.
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  if (vterm_) vterm_free(vterm_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Sends the emulator's replies to terminal queries back as if typed. When the terminal accepts no
// more, the rest of the reply is dropped.
void PtySession::onOutput(const char* bytes, size_t length, void* user) {
  auto* session = static_cast<PtySession*>(user);
  while (length > 0) {
    const ssize_t written = write(session->master_, bytes, length);
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

int PtySession::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* session = static_cast<PtySession*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) {
    session->alternateScreen_ = value->boolean != 0;
    // The count lets a test tell a return to the alternate screen from never having left it.
    if (session->alternateScreen_) ++session->alternateScreenEntries_;
  }
  // Nonzero accepts the change; on 0 libvterm would not store the new value.
  return 1;
}

// Feeds what the program wrote into the emulator, waiting up to `timeout` for some.
// False when nothing came.
bool PtySession::pump(std::chrono::milliseconds timeout) {
  pollfd output{master_, POLLIN, 0};
  if (poll(&output, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[8192];
  bool any = false;
  for (;;) {
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
    outputBytes_ += static_cast<std::size_t>(got);
    output_.append(buffer, static_cast<std::size_t>(got));
    any = true;
  }
  return any;
}

// Reaps the child the first time it is found ended, and later calls answer from exitStatus_. A
// stopped child still counts as running, because waitpid is not asked to report stops.
bool PtySession::running() {
  if (exitStatus_) return false;
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) != child_) return true;
  exitStatus_ = statusOf(status);
  // Everything the program wrote is in the pseudo-terminal now.
  while (pump(0ms)) {
  }
  return false;
}

void PtySession::sendBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EAGAIN) {
      // The terminal's input is full. Reading output meanwhile lets a program that is blocked on
      // writing go on and take its input.
      pump(pumpSlice);
      continue;
    }
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtySession::sendKey(const char* capability) {
  const std::string bytes = terminfoKey(term_, capability);
  if (bytes.empty()) {
    ADD_FAILURE() << "TERM " << term_ << " has no " << capability;
    return;
  }
  sendBytes(bytes);
}

bool PtySession::sendUntil(std::string_view bytes, const std::function<bool()>& condition,
                           std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    sendBytes(bytes);
    // The last round may run past the deadline by up to one resend interval.
    if (waitUntil(condition, resendInterval)) return true;
  }
  return condition();
}

void PtySession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The emulator changes size first, because the ioctl makes the kernel send SIGWINCH and the
  // redraw must meet the new size.
  vterm_set_size(vterm_, rows, columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::signal(int signalNumber) {
  if (!exitStatus_) kill(child_, signalNumber);
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// deadline.
bool PtySession::waitUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left <= 0ms) return false;
    // When the program has ended, running has already read its last output, so one final look at
    // the condition decides.
    if (!running()) return condition();
    pump(std::min(left, pumpSlice));
  }
}

bool PtySession::waitForText(int row, std::string_view text, std::chrono::milliseconds deadline) {
  return waitUntil([&] { return rowContains(row, text); }, deadline);
}

bool PtySession::waitForScreenText(std::string_view text, std::chrono::milliseconds deadline) {
  return waitUntil([&] { return screenContains(text); }, deadline);
}

bool PtySession::waitForCursor(int row, int column, std::chrono::milliseconds deadline) {
  return waitUntil([&] { return cursorRow() == row && cursorColumn() == column; }, deadline);
}

std::optional<ExitStatus> PtySession::waitForExit(std::chrono::milliseconds deadline) {
  // The result is not needed: exitStatus_ is still empty exactly when the deadline passed first.
  waitUntil([&] { return !running(); }, deadline);
  return exitStatus_;
}

ShownCell PtySession::cellAt(int row, int column) const {
  VTermScreenCell cell{};
  // libvterm counts from 0, so row 24, column 1 is read at 23, 0. A cell without a character is
  // shown as a space.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ShownCell shown;
  shown.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  shown.foreground = colourIndex(cell.fg, true);
  shown.background = colourIndex(cell.bg, false);
  shown.bold = cell.attrs.bold != 0;
  return shown;
}

std::string PtySession::rowText(int row) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns; ++column) appendUtf8(text, cellAt(row, column).character);
  // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string PtySession::firstUnpaintedCell() const {
  // The area is fixed at 24 by 80 whatever the emulator's size, so a 25th row is not looked at.
  constexpr int textAreaRows = 24;
  for (int row = 1; row <= textAreaRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ShownCell cell = cellAt(row, column);
      if (cell.foreground < 0 || cell.background < 0)
        return std::to_string(row) + "," + std::to_string(column);
    }
  }
  return {};
}

std::string PtySession::screenText() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  // The line ends keep a match from running across rows, and let a search such as "typed\n" demand
  // the end of a row.
  for (int row = 1; row <= rows; ++row) text += rowText(row) + "\n";
  return text;
}

bool PtySession::rowContains(int row, std::string_view text) const {
  // Trailing blanks are already gone, so a text ending in a space matches only if something
  // follows it on the row.
  return rowText(row).find(text) != std::string::npos;
}

bool PtySession::screenContains(std::string_view text) const {
  return screenText().find(text) != std::string::npos;
}

int PtySession::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int PtySession::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

termios PtySession::lineSettings() const {
  termios settings{};
  // Asked through the slave, which this process holds open, so it also works after the program has
  // ended.
  tcgetattr(slave_, &settings);
  return settings;
}

char PtySession::processState() const {
  std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the command name, which is in parentheses.
  const std::size_t close = line.rfind(')');
  // In "123 (ordedit) S 1" the state is two places after the parenthesis. The last one is sought
  // because a command name may contain ")" itself. '?' means that no state could be read.
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

long PtySession::contextSwitches() const {
  std::ifstream status("/proc/" + std::to_string(child_) + "/status");
  long switches = 0;
  for (std::string line; std::getline(status, line);)
    if (line.find("ctxt_switches:") != std::string::npos)
      switches += std::stol(line.substr(line.find(':') + 1));
  return switches;
}

// Zero means the program has taken its input, not that it has acted on it yet; -1 means the query
// failed.
int PtySession::unreadInput() const {
  int bytes = 0;
  return ioctl(slave_, FIONREAD, &bytes) == 0 ? bytes : -1;
}

bool sameLineSettings(const termios& a, const termios& b) {
  // Fields are compared one by one, since a memcmp of the whole structure would include padding.
  // c_line and the separate speed fields are left out.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A failed chdir or execv in the child does not throw here; it shows up as exit code 126 or 127 in
// the result.
PipedRun runPiped(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  const std::vector<char*> argv = argumentVector(program, arguments);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent's copies of the write ends must go first, or readAll would never see end of file.
  close(out[1]);
  close(err[1]);
  PipedRun run;
  // Output and errors are short: one pipe can be read to its end before the other.
  readAll(out[0], run.out);
  readAll(err[0], run.err);
  close(out[0]);
  close(err[0]);
  int status = 0;
  // Waiting comes after reading, because a child blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  run.status = statusOf(status);
  return run;
}

}  // namespace e2e
