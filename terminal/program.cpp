#include "program.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "console.h"
#include "terminal.h"
#include "terminal_tty.h"

namespace console {

namespace {

constexpr int signalStatusBase = 128;

// The program under an open terminal; gives its status, or 128 + the stop signal. The
// terminal is restored on every way out, an escaping exception included (it then goes on to
// end the process as usual, with the terminal usable).
int runOpen(int (*program)()) {
  int status = 0;
  try {
    status = program();
  } catch (const Interrupted& interrupted) {
    status = signalStatusBase + interrupted.signalNumber;
  } catch (...) {
    closeTerminal();
    throw;
  }
  closeTerminal();
  return status;
}

}  // namespace

int runInTerminal(const ProgramInfo& info, int (*program)()) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", info.name);
    return programUsageStatus;
  }
  std::string error;
  if (!openTerminal(error)) {
    std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
    return programUsageStatus;
  }
  const int status = runOpen(program);
  // The emulated screen went with the terminal's alternate screen: repeat the stop report, shown
  // as the screen showed it (a file name in it may hold any byte).
  if (!state().stopReport.empty())
    std::fprintf(stderr, "%s\n", visibleText(state().stopReport).c_str());
  return status;
}

}  // namespace console
