#include "write_guard.h"

#include <csignal>

#include "end_signals.h"

namespace storage {

namespace {

// The number of guards alive, and a stop signal that came while one was; read and written by
// the signal handler, so sig_atomic_t.
volatile std::sig_atomic_t writesUnderWay = 0;
volatile std::sig_atomic_t heldSignal = 0;

void holdOrAct(int signalNumber);

void catchStopSignal(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = holdOrAct;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

// The signal's default action, now: the process ends, or stops and, once continued, catches
// the signal again. Async-signal-safe.
void actOn(int signalNumber) {
  std::signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  catchStopSignal(signalNumber);
}

void holdOrAct(int signalNumber) {
  if (writesUnderWay > 0)
    heldSignal = signalNumber;
  else
    actOn(signalNumber);
}

}  // namespace

FileWriteGuard::FileWriteGuard() {
  writesUnderWay = writesUnderWay + 1;
}

FileWriteGuard::~FileWriteGuard() {
  writesUnderWay = writesUnderWay - 1;
  if (writesUnderWay == 0 && heldSignal != 0) {
    const int signalNumber = heldSignal;
    heldSignal = 0;
    actOn(signalNumber);
  }
}

void holdStopSignalsDuringWrites() {
  base::forEachEndSignal(catchStopSignal);
  catchStopSignal(SIGTSTP);
}

}  // namespace storage
