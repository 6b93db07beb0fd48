// The steps of an atomic whole-file replacement: a temporary file beside the target, synced,
// renamed over it, the directory synced. For the whole-file writes of saves and for the backup
// copy, which streams its content.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "write_plan.h"

namespace console {

struct Replacement {
  std::string target;     // the file to replace, as planned
  std::string temporary;  // the new content, beside it until the rename
  std::string where;
  int fd = -1;
  mode_t mode = 0;
  uid_t owner = static_cast<uid_t>(-1);  // -1: as the new file is made
  gid_t group = static_cast<gid_t>(-1);
};

// Opens the temporary file for a plan made by planWrite, whose mode is replace; the new file
// gets the plan's permission bits, owner and group. Throws FatalError.
Replacement beginReplacement(const WritePlan& plan, std::string where);
void writeReplacement(Replacement& replacement, std::string_view bytes);  // abandons on failure
void commitReplacement(Replacement& replacement);   // sync, rename, sync the directory
void abandonReplacement(Replacement& replacement);  // removes the temporary file

}  // namespace console
