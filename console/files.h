// File access shared by both programs: file errors as fatal stops with the message the
// operator sees, mapped from errno in one place, and whole-file replacement that never leaves a
// half-written file behind.
#pragma once

#include <string>
#include <string_view>

#include "fatal_error.h"

namespace console {

// The operator's message for an errno value met on `path` ("File not found", "Disk full", ...).
std::string messageForErrno(int error, const std::string& path);
// The code location of a report: the operation and the file it met the error on, so that the
// operator can tell which file to look at ("openTextFile(info.dat)").
std::string locationOf(std::string_view operation, const std::string& path);
// Throws the FatalError for `error` met on `path`, located at `where` on that file.
[[noreturn]] void throwFileError(int error, const std::string& path, const std::string& where);

// The whole content of a file; throws FatalError.
std::string readWholeFile(const std::string& path, const std::string& where);

// Replaces `path` with `bytes` atomically: a temporary file in the same directory, synced,
// renamed over the old name, the directory synced. The new file keeps the old one's mode,
// owner and group (or the permission bits of `modelPath` when there is no old file), and a
// symbolic link is written through to its target. On failure the old file is untouched.
void replaceFile(const std::string& path, std::string_view bytes, std::string where,
                 const std::string& modelPath = {});

// Appends `bytes` with one write to a file opened for appending (created when missing).
void appendToFile(const std::string& path, std::string_view bytes, const std::string& where);

// Removes temporary files that an interrupted replaceFile left beside `path`.
void removeStrayTemporaries(const std::string& path);

}  // namespace console
