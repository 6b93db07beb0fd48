#include "write_guard.h"

#include <csignal>

namespace console {

namespace {

// The number of guards alive; read by signal handlers, so a sig_atomic_t.
volatile std::sig_atomic_t writesUnderWay = 0;

}  // namespace

FileWriteGuard::FileWriteGuard() {
  writesUnderWay = writesUnderWay + 1;
}

FileWriteGuard::~FileWriteGuard() {
  writesUnderWay = writesUnderWay - 1;
}

bool fileWriteInProgress() {
  return writesUnderWay > 0;
}

}  // namespace console
