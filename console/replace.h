// The steps of an atomic whole-file replacement, for writers that stream their content
// (the backup copy) rather than hand over one buffer (replaceFile in files.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace console {

struct Replacement {
  std::string target;     // the file to replace, symbolic links followed
  std::string temporary;  // the new content, beside it until the rename
  std::string where;
  int fd = -1;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  bool keepOwner = false;
};

// Opens the temporary file; the new file's mode, owner and group come from the old file,
// or the permission bits of `modelPath` when there is none. Throws FatalError.
Replacement beginReplacement(const std::string& path, std::string where,
                             const std::string& modelPath = {});
void writeReplacement(Replacement& replacement, std::string_view bytes);  // abandons on failure
void commitReplacement(Replacement& replacement);   // sync, rename, sync the directory
void abandonReplacement(Replacement& replacement);  // removes the temporary file

}  // namespace console
