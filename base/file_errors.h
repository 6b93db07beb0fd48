// File errors as the operator sees them: the message for an errno value, mapped in one place,
// and where it happened (the operation and the file).
#pragma once

#include <string>
#include <string_view>

#include "fatal_error.h"

namespace base {

// The operator's message for an errno value met on `path` ("File not found", "Disk full", ...).
std::string messageForErrno(int error, const std::string& path);
// The code location of a report: the operation and the file it met the error on, so that the
// operator can tell which file to look at ("openTextFile(info.dat)").
std::string locationOf(std::string_view operation, const std::string& path);
// Throws the FatalError for `error` met on `path`, located at `where` on that file.
[[noreturn]] void throwFileError(int error, const std::string& path, const std::string& where);

}  // namespace base
