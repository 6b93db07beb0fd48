// The fuzz targets run without a terminal; none of the paths they drive shows a screen or
// waits for a key, so a wait is a finding.
#include <deque>
#include <string>

#include "terminal.h"

namespace console {

void terminalPresent(const Screen&) {}
void terminalFetchKeys(std::deque<std::string>&, bool) {
  __builtin_trap();
}

}  // namespace console
