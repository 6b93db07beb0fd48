// The orderly stop on an unhandled error.
#pragma once

#include <string_view>

#include "fatal_error.h"

namespace console {

// Shows the report on the console and waits for a key. The report is kept in the console
// state (`stopReport`) so that it can be repeated on standard error once the terminal is
// restored; the program then ends with status 1.
void fatalStop(const base::FatalError& error, std::string_view moduleName);

}  // namespace console
