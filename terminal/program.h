// Running a program on the real terminal: the checks before anything is touched, the
// terminal set-up, signals, and the restore on every way out.
#pragma once

namespace console {

struct ProgramInfo {
  const char* name;     // as typed on the command line, for messages
  const char* version;  // printed by --version
  const char* usage;    // printed by --help
};

// The exit status for a program started wrongly: bad arguments, or no terminal.
inline constexpr int programUsageStatus = 2;

// Refuses to run without a terminal (status 2), opens the terminal, runs `program` and restores
// the terminal whatever way it ends. Returns the exit status.
int runInTerminal(const ProgramInfo& info, int (*program)());

}  // namespace console
