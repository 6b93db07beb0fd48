// File access shared by both programs: whole writes, whole reads of the operator's own files,
// names for new files, and the clean-up of temporaries an interrupted replacement left.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "file_errors.h"
#include "game_directory.h"
#include "items.h"
#include "safe_open.h"
#include "write_plan.h"

namespace storage {

// The whole content of a file named by a path of the operator's (trusted links followed, only
// a regular file read); throws base::FatalError.
std::string readWholeFile(const std::string& path, const std::string& where);
// The same as a text file of items (info.dat).
text::TextFile openTextFile(const std::string& path);

// Removes the temporary files that an interrupted replacement left beside the file at `place`
// (only regular files of the temporaries' names).
void removeStrayTemporaries(const FilePlace& place);
// The same beside a file of the game directory (a data file's trusted link followed, a backup's
// never); a name that cannot be reached is passed over, for its own operation to report.
void removeStrayTemporaries(const GameDirectory& game, std::string_view name, FileRole role);

// Copies all of `from` from its position on to `to` at its position, in the kernel where the
// file systems allow (copy_file_range), else through a buffer. Throws base::FatalError naming
// the file that failed.
void copyAll(int from, int to, const std::string& shownFrom, const std::string& shownTo,
             const std::string& where);

// Six letters and digits for a new file's name, unlike any other's.
std::string randomNameSuffix();

// Writes all of `bytes` (continuing a short write); `progress` counts the bytes that went out,
// also when it throws.
void writeAll(int fd, std::string_view bytes, const std::string& path, const std::string& where,
              std::size_t* progress = nullptr);

// The permissions of a file of the tools (the lock, the change history) in `directory`: open to
// the group where the directory's group may write, so that every operator's run can use it.
mode_t sharedFileMode(int directory);

// The name of the user this run is, or "uid N" for a user without one: how the lock's marks
// and the change history name who ran a tool.
std::string userName();

}  // namespace storage
