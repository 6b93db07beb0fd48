// Steps of the bench's terminal runs, over the pseudo-terminal harness: bringing a program to
// a screen, letting its output settle (before a measurement, never inside one), and what the
// kernel says about the process.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pty_harness.h"

namespace bench {

e2e::Launch launchOf(const std::string& program, const std::filesystem::path& directory);

// Waits for the text on the row; throws when it does not come.
void expectText(e2e::PtySession& session, int row, std::string_view text);

// Reads output until none has come for a while.
void settle(e2e::PtySession& session);
void sendAndSettle(e2e::PtySession& session, std::string_view bytes);

// User plus system CPU time of the process, in clock ticks (/proc/PID/stat).
long cpuTicks(pid_t pid);
// The CPU time of the process's thread, in nanoseconds (/proc/PID/schedstat): fine enough for
// the time one key costs.
long long cpuNanoseconds(pid_t pid);

// Waits for the child to end, no longer than `deadline`: then kills it and throws. Gives its
// wait status, and its resource use in `usage` when that is given.
int waitForChild(pid_t child, std::chrono::milliseconds deadline, const std::string& what,
                 rusage* usage = nullptr);
// The peak resident set size of the process, in KiB (VmHWM of /proc/PID/status).
long peakResidentKiB(pid_t pid);

double median(std::vector<double> values);
double minimumOf(const std::vector<double>& values);

}  // namespace bench
