// The steps of an atomic whole-file replacement: a temporary file beside the target, synced,
// renamed over it, the directory synced. For the whole-file writes of saves and for the backup
// copy, which streams its content.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "file_descriptor.h"
#include "write_plan.h"

namespace storage {

struct Replacement {
  base::FileDescriptor directory;  // holds the target and the temporary
  std::string name;                // the target's name there
  std::string temporary;           // the new content's name there until the rename
  std::string shown;               // the target, as messages name it
  std::string where;
  base::FileDescriptor file;
  mode_t mode = 0;
  uid_t owner = static_cast<uid_t>(-1);  // -1: as the new file is made
  gid_t group = static_cast<gid_t>(-1);
};

// Opens the temporary file for a plan made by planWrite, whose mode is replace; the new file
// gets the plan's permission bits, owner and group. Throws base::FatalError.
Replacement beginReplacement(const WritePlan& plan, std::string where);
void writeReplacement(Replacement& replacement, std::string_view bytes);  // abandons on failure
// Whether a failed sync of the directory after the rename is an error. A data file's save
// reports it and undoes the change; a backup or a report is whole under its name either way,
// and a power cut that took the rename back leaves the file before it, as whole. The backups
// of a start leave the directory to their caller, which syncs it once for all of them.
enum class RenameSync { required, bestEffort, byCaller };
// Sync, rename, sync the directory (but for RenameSync::byCaller).
void commitReplacement(Replacement& replacement, RenameSync sync = RenameSync::required);
void abandonReplacement(Replacement& replacement);  // removes the temporary file

}  // namespace storage
