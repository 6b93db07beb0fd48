// The signals the real terminal acts on. Their handlers only note what came; the terminal acts
// at its next wait for a key, so that a file write under way always finishes first. Only the
// fault signals, which cannot wait, act in their handler: it gives the terminal back and ends
// the process by the signal's default action.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

#include "end_signals.h"

namespace console {

// Installs the handlers: every signal whose default action ends the process is noted as an
// end signal, except the faults (SEGV, BUS, ILL, FPE, ABRT, TRAP, SYS); TSTP asks for a
// suspend; CONT and WINCH are noted. Another handler may stand in for a fault handler for a
// while (a mapped file's scan catches BUS) and put it back afterwards.
void catchTerminalSignals();

// The first end signal that came, or 0.
int endSignalNoted();
// The terminal hung up: taken as SIGHUP.
void noteTerminalGone();
// Whether a suspend (TSTP), a continue (CONT) or a resize (WINCH) came since the last look.
bool takeSuspendRequest();
bool takeContinued();
bool takeResize();
// Forgets a CONT that is waiting behind SignalsHeldBack: the one that ended a stop of our own.
void dropHeldContinue();

// What the fault handler gives back before the process ends, from arming to disarming: these
// bytes (at most faultRestoreCapacity) written to standard output, these line settings.
inline constexpr std::size_t faultRestoreCapacity = 1024;
void armFaultRestore(std::string_view bytes, const termios& settings);
void disarmFaultRestore();

// Writes all the bytes to standard output; gives up when the terminal is gone.
// Async-signal-safe.
void writeToTerminal(std::string_view bytes);

// Holds every noted signal back (never a fault signal) for its lifetime, so that one arriving
// just before a wait still ends that wait: ppoll with normalMask() lets them in atomically.
class SignalsHeldBack {
 public:
  SignalsHeldBack();
  ~SignalsHeldBack();
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;
  const sigset_t& normalMask() const { return normalMask_; }

 private:
  sigset_t normalMask_;
};

}  // namespace console
