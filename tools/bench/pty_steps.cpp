/*
 * Drives a program in a pseudo-terminal up to a steady screen, and reads its CPU time and peak
 * memory from /proc. A caller launches with launchOf's settings, waits with expectText or settle,
 * and reads a counter before and after the work it measures. Nothing is kept between calls, and
 * failures are thrown as exceptions. waitForChild serves children that are started without a
 * terminal.
 */
#include "pty_steps.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

using namespace std::chrono_literals;

constexpr auto quietSpell = 300ms;
// With spells of 300 ms, settle gives up after about 30 s.
constexpr int longestSettle = 100;  // quiet spells, so a program that never stops is noticed

// Reads to the end of the stream, since files in /proc report no useful size beforehand.
std::string readProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  if (!in) throw std::runtime_error("cannot read /proc/" + std::to_string(pid) + "/" + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

e2e::Launch launchOf(const std::string& program, const std::filesystem::path& directory) {
  e2e::Launch launch;
  launch.program = program;
  launch.directory = directory;
  return launch;
}

void expectText(e2e::PtySession& session, int row, std::string_view text) {
  if (!session.waitForText(row, text))
    throw std::runtime_error("row " + std::to_string(row) + " never showed \"" + std::string(text) +
                             "\"; the screen:\n" + session.screenText());
}

void settle(e2e::PtySession& session) {
  for (int spell = 0; spell < longestSettle; ++spell) {
    const std::size_t before = session.outputBytes();
    // The condition never holds, so only the time limit ends the wait. Even a silent program costs
    // one whole spell.
    session.waitUntil([] { return false; }, quietSpell);
    if (session.outputBytes() == before) return;
  }
  throw std::runtime_error("the program's output never settled");
}

void sendAndSettle(e2e::PtySession& session, std::string_view bytes) {
  session.sendBytes(bytes);
  settle(session);
}

long cpuTicks(pid_t pid) {
  const std::string stat = readProcFile(pid, "stat");
  // The command name in parentheses may hold spaces; the fields after it do not.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
  // State is field 3 and has index 0, so field 14 has index 14 - 3 = 11.
  constexpr std::size_t utimeIndex = 11;  // fields 14 and 15 of the line, counted from state
  if (values.size() <= utimeIndex + 1) throw std::runtime_error("short /proc stat line");
  return std::stol(values[utimeIndex]) + std::stol(values[utimeIndex + 1]);
}

long long cpuNanoseconds(pid_t pid) {
  std::istringstream fields(readProcFile(pid, "schedstat"));
  long long nanoseconds = 0;
  if (!(fields >> nanoseconds)) throw std::runtime_error("no /proc schedstat line");
  return nanoseconds;
}

int waitForChild(pid_t child, std::chrono::milliseconds deadline, const std::string& what,
                 rusage* usage) {
  // A pidfd turns readable when the child ends: the wait adds no delay to what it times.
  const auto handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (handle < 0) throw std::runtime_error("cannot watch " + what);
  pollfd ended{handle, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&ended, 1, static_cast<int>(deadline.count()));
  } while (ready < 0 && errno == EINTR);
  // The kill goes through the pidfd, so it must come before the close.
  if (ready == 0) syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
  close(handle);
  int status = 0;
  // Reaps the child even after a kill, so that no zombie stays behind when the deadline error is
  // thrown.
  wait4(child, &status, 0, usage);
  if (ready == 0) throw std::runtime_error(what + " did not end within its deadline");
  return status;
}

// The value follows the six characters of "VmHWM:"; stol skips the blanks before the number and
// stops at the unit.
long peakResidentKiB(pid_t pid) {
  std::istringstream status(readProcFile(pid, "status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  throw std::runtime_error("no VmHWM in /proc status");
}

// Takes its own copy because nth_element reorders it. An even count gives the upper of the two
// middle values: 4, 1, 3, 2 gives index 2, which is 3.
double median(std::vector<double> values) {
  if (values.empty()) throw std::invalid_argument("median of nothing");
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

double minimumOf(const std::vector<double>& values) {
  if (values.empty()) throw std::invalid_argument("minimum of nothing");
  return *std::ranges::min_element(values);
}

}  // namespace bench
