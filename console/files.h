// File access shared by both programs: file errors as fatal stops with the message the
// operator sees, mapped from errno in one place, reading whole files, appending, and the
// clean-up of temporaries an interrupted replacement left.
#pragma once

#include <string>
#include <string_view>

#include "fatal_error.h"
#include "write_plan.h"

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

// Syncs the directory that holds `path`, so that a rename or removal there lasts.
void syncDirectoryOf(const std::string& path);

// Appends `bytes` with one write to a file opened for appending (created when missing).
void appendToFile(const std::string& path, std::string_view bytes, const std::string& where);

// Removes temporary files that an interrupted replacement left beside `path`: beside the file
// a data file's link leads to, beside a backup's own name (its link is never followed).
void removeStrayTemporaries(const std::string& path, FileRole role);

// Pieces of file names and writes that the writers share.
std::string parentDirectory(const std::string& path);  // "." when there is no slash
std::string baseName(const std::string& path);
std::string followLinks(const std::string& path);  // the file a chain of symbolic links names
// Writes all of `bytes` (continuing a short write); `progress` counts the bytes that went out,
// also when it throws.
void writeAll(int fd, std::string_view bytes, const std::string& path, const std::string& where,
              std::size_t* progress = nullptr);

}  // namespace console
