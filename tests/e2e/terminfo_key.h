// A key's string from the terminfo entry of a terminal type (kept apart from the harness:
// term.h defines macros such as `columns` and `lines`).
#pragma once

#include <string>

namespace e2e {

// Empty when the type is unknown or lacks the capability.
std::string terminfoKey(const std::string& term, const char* capability);

}  // namespace e2e
