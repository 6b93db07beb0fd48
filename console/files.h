// File access shared by both programs: file errors as fatal stops with the message the
// operator sees, mapped from errno in one place; whole writes; the whole-file replacement's
// steps; and the clean-up of temporaries an interrupted replacement left.
#pragma once

#include <string>
#include <string_view>

#include "fatal_error.h"
#include "game_directory.h"
#include "safe_open.h"
#include "write_plan.h"

namespace console {

// The operator's message for an errno value met on `path` ("File not found", "Disk full", ...).
std::string messageForErrno(int error, const std::string& path);
// The code location of a report: the operation and the file it met the error on, so that the
// operator can tell which file to look at ("openTextFile(info.dat)").
std::string locationOf(std::string_view operation, const std::string& path);
// Throws the FatalError for `error` met on `path`, located at `where` on that file.
[[noreturn]] void throwFileError(int error, const std::string& path, const std::string& where);

// The whole content of a file named by a path of the operator's (trusted links followed, only
// a regular file read); throws FatalError.
std::string readWholeFile(const std::string& path, const std::string& where);

// Removes the temporary files that an interrupted replacement left beside the file at `place`
// (only regular files of the temporaries' names).
void removeStrayTemporaries(const FilePlace& place);
// The same beside a file of the game directory (a data file's trusted link followed, a backup's
// never); a name that cannot be reached is passed over, for its own operation to report.
void removeStrayTemporaries(const GameDirectory& game, std::string_view name, FileRole role);

// Six letters and digits for a new file's name, unlike any other's.
std::string randomNameSuffix();

std::string parentDirectory(const std::string& path);  // "." when there is no slash
// Writes all of `bytes` (continuing a short write); `progress` counts the bytes that went out,
// also when it throws.
void writeAll(int fd, std::string_view bytes, const std::string& path, const std::string& where,
              std::size_t* progress = nullptr);

}  // namespace console
