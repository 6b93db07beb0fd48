// The signals whose default action ends the process and that a program may hold off until a
// file write under way has finished: the terminal takes them at its next wait for a key, and a
// run without a terminal once the write is done.
#pragma once

#include <signal.h>

#include <array>

namespace base {

// The signals whose default action ends the process and that can wait for the next key (the
// real-time signals join them). Their first one ends the program with status 128 + N.
inline constexpr std::array endSignals{SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGTERM,
                                       SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                       SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,    SIGSTKFLT};

// The end signals with the real-time ones, whose numbers are known only at run time.
template <typename Each>
void forEachEndSignal(Each each) {
  for (int signalNumber : endSignals) each(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) each(signalNumber);
}

}  // namespace base
