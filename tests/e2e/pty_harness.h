// End-to-end runs of a program in a pseudo-terminal, read back through a terminal emulator
// (libvterm): the screen's characters and colours, the cursor, the terminal's modes, and the
// exit status. Every wait has an overall deadline; none waits for the output to go quiet.
#pragma once

#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds defaultDeadline = 10s;

// Appends the UTF-8 bytes of one character.
void appendUtf8(std::string& out, char32_t c);

struct Launch {
  std::string program;  // path of the binary
  std::vector<std::string> arguments;
  std::filesystem::path directory;  // working directory of the program
  std::string term = "xterm-256color";
  std::string lang = "C.UTF-8";
  int rows = 25;
  int columns = 80;
};

// One cell as the emulator shows it. Colours are terminal colour indexes, or -1 for the
// terminal's default colour (a cell the program never painted).
struct ShownCell {
  char32_t character = U' ';
  int foreground = -1;
  int background = -1;
  bool bold = false;
};

// The PC colour a cell shows (0-15 foreground, 0-7 background), undoing the PC-to-terminal
// colour order; bold on a base colour counts as bright. -1 for the default colour.
int pcForeground(const ShownCell& cell);
int pcBackground(const ShownCell& cell);

struct ExitStatus {
  int code = -1;   // exit status when the program exited
  int signal = 0;  // the signal that killed it, if one did
};

class PtySession {
 public:
  explicit PtySession(const Launch& launch);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Keys: a terminfo key capability of the session's TERM ("kcub1", "kf1", ...), or bytes as
  // they are. sendKey fails the test when the TERM lacks the capability.
  void sendKey(const char* capability);
  void sendBytes(std::string_view bytes);
  // Sends the bytes every 100 ms until the condition holds or the deadline passes: for a
  // program that drops keys typed before it asks.
  bool sendUntil(std::string_view bytes, const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = defaultDeadline);

  void resize(int rows, int columns);
  void signal(int signalNumber);

  // Reads output until the condition holds; false when the deadline passed first. The output
  // of one screen update may arrive in several pieces: wait for the last thing it draws (the
  // renderer draws from the top row down), then look at the rest.
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = defaultDeadline);
  bool waitForText(int row, std::string_view text,
                   std::chrono::milliseconds deadline = defaultDeadline);
  bool waitForScreenText(std::string_view text,
                         std::chrono::milliseconds deadline = defaultDeadline);
  bool waitForCursor(int row, int column, std::chrono::milliseconds deadline = defaultDeadline);
  // The exit status, once the program has ended and its last output has been read.
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds deadline = defaultDeadline);

  // Rows and columns are 1-based, as on the PC screen.
  ShownCell cellAt(int row, int column) const;
  std::string rowText(int row) const;  // UTF-8, trailing blanks removed
  // The first cell of rows 1-24 in the terminal's default colours, which the PC screen does not
  // have (a cell the program never painted), as "row,column"; empty when there is none.
  std::string firstUnpaintedCell() const;
  std::string screenText() const;  // every row, each ended by '\n'
  bool rowContains(int row, std::string_view text) const;
  bool screenContains(std::string_view text) const;
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool alternateScreen() const { return alternateScreen_; }
  int alternateScreenEntries() const { return alternateScreenEntries_; }
  // Every byte the program has written to the terminal so far: their count, and the bytes.
  std::size_t outputBytes() const { return outputBytes_; }
  const std::string& output() const { return output_; }
  pid_t pid() const { return child_; }

  // The pseudo-terminal's line settings now, and as they were before the program started.
  termios lineSettings() const;
  const termios& initialLineSettings() const { return initialSettings_; }
  bool running();
  // The program's scheduler state from /proc ('S' sleeping, 'R' running, 'T' stopped, ...).
  char processState() const;
  // How often the program has left the processor so far (its voluntary and forced context
  // switches): a program blocked waiting for input adds none.
  long contextSwitches() const;
  // Bytes sent to the program that it has not read yet.
  int unreadInput() const;

 private:
  bool pump(std::chrono::milliseconds timeout);
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static void onOutput(const char* bytes, size_t length, void* user);

  std::string term_;
  int master_ = -1;
  int slave_ = -1;  // kept open, so that the line settings can be read after the program ends
  pid_t child_ = -1;
  std::optional<ExitStatus> exitStatus_;
  termios initialSettings_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  bool alternateScreen_ = false;
  int alternateScreenEntries_ = 0;
  std::size_t outputBytes_ = 0;
  std::string output_;
};

// True when two sets of line settings agree in every flag and control character.
bool sameLineSettings(const termios& a, const termios& b);

// A run without a terminal: standard input from /dev/null, output and errors captured.
struct PipedRun {
  ExitStatus status;
  std::string out;
  std::string err;
};
PipedRun runPiped(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory);

}  // namespace e2e
