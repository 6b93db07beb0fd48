#include "terminal.h"
namespace console {
void terminalPresent(const Screen&) {}
void terminalFetchKeys(std::deque<std::string>&, bool) {}
}
