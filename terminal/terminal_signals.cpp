#include "terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace console {

namespace {

// Raised by the program's own instructions (or sent as if they were): the process cannot go on
// to its next wait.
constexpr std::array faultSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handlers' notes must be lock-free to be safe in a handler");

std::atomic<int> endSignal{0};
std::atomic<bool> suspendRequested{false};
std::atomic<bool> continued{false};
std::atomic<bool> resized{false};

struct FaultRestore {
  std::array<char, faultRestoreCapacity> bytes{};
  std::size_t size = 0;
  termios settings{};
  std::atomic<bool> armed{false};
};

FaultRestore faultRestore;

// The fault handler's own stack, for a fault that the stack's overflow caused.
constexpr std::size_t faultStackSize = std::size_t{64} * 1024;
std::array<char, faultStackSize> faultStack;

void noteEndSignal(int signalNumber) {
  int none = 0;
  endSignal.compare_exchange_strong(none, signalNumber);
}

void noteSuspendRequest(int) {
  suspendRequested = true;
}

void noteContinued(int) {
  continued = true;
}

void noteResize(int) {
  resized = true;
}

// The default action is back (SA_RESETHAND): the signal raised again ends the process as soon
// as this handler returns; a fault of the program's own instruction comes again at once too.
void giveBackAndEnd(int signalNumber) {
  const int savedErrno = errno;
  if (faultRestore.armed) {
    writeToTerminal(std::string_view(faultRestore.bytes.data(), faultRestore.size));
    tcsetattr(STDIN_FILENO, TCSANOW, &faultRestore.settings);
  }
  raise(signalNumber);
  errno = savedErrno;
}

void catchSignal(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

// An alternate stack for the fault handler, unless one is set already (a sanitizer's).
void provideFaultStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t stack{};
  stack.ss_sp = faultStack.data();
  stack.ss_size = faultStack.size();
  sigaltstack(&stack, nullptr);
}

constexpr std::array notedSignals{SIGTSTP, SIGCONT, SIGWINCH};

}  // namespace

void catchTerminalSignals() {
  provideFaultStack();
  base::forEachEndSignal(
      [](int signalNumber) { catchSignal(signalNumber, noteEndSignal, SA_RESTART); });
  for (int signalNumber : faultSignals)
    catchSignal(signalNumber, giveBackAndEnd, SA_RESETHAND | SA_ONSTACK);
  catchSignal(SIGTSTP, noteSuspendRequest, SA_RESTART);
  catchSignal(SIGCONT, noteContinued, SA_RESTART);
  catchSignal(SIGWINCH, noteResize, SA_RESTART);
}

int endSignalNoted() {
  return endSignal;
}

void noteTerminalGone() {
  noteEndSignal(SIGHUP);
}

bool takeSuspendRequest() {
  return suspendRequested.exchange(false);
}

bool takeContinued() {
  return continued.exchange(false);
}

bool takeResize() {
  return resized.exchange(false);
}

void dropHeldContinue() {
  sigset_t pending;
  if (sigpending(&pending) != 0 || sigismember(&pending, SIGCONT) != 1) return;
  sigset_t onlyContinue;
  sigemptyset(&onlyContinue);
  sigaddset(&onlyContinue, SIGCONT);
  const timespec now{};
  sigtimedwait(&onlyContinue, nullptr, &now);
  continued = false;
}

void armFaultRestore(std::string_view bytes, const termios& settings) {
  faultRestore.armed = false;
  faultRestore.size = std::min(bytes.size(), faultRestore.bytes.size());
  std::memcpy(faultRestore.bytes.data(), bytes.data(), faultRestore.size);
  faultRestore.settings = settings;
  faultRestore.armed = true;
}

void disarmFaultRestore() {
  faultRestore.armed = false;
}

void writeToTerminal(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0)
      bytes.remove_prefix(static_cast<std::size_t>(written));
    else if (written == 0 || errno != EINTR)
      return;
  }
}

SignalsHeldBack::SignalsHeldBack() {
  sigset_t held;
  sigemptyset(&held);
  base::forEachEndSignal([&](int signalNumber) { sigaddset(&held, signalNumber); });
  for (int signalNumber : notedSignals) sigaddset(&held, signalNumber);
  sigprocmask(SIG_BLOCK, &held, &normalMask_);
}

SignalsHeldBack::~SignalsHeldBack() {
  sigprocmask(SIG_SETMASK, &normalMask_, nullptr);
}

}  // namespace console
