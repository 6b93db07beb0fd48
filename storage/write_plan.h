// How a file is to be written, decided before anything is written: replaced whole by a
// temporary file renamed over it, or written through in place where a replacement could not
// keep what the file is (its owner, group, mode, hard links or ACL); and the refusal of a
// file that may not be written.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "safe_open.h"

namespace storage {

enum class WriteMode { replace, inPlace };

// A data file is written through a trusted symbolic link at its name, to the file the operator
// set up; a backup never is: a link (or anything but a regular file) at a backup's name is
// replaced by the backup itself.
enum class FileRole { data, backup };

// Which file a name stands for; all zero for no file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct WritePlan {
  FilePlace place;  // the file written: for a data file, trusted links followed
  WriteMode mode = WriteMode::replace;
  FileIdentity identity;  // of the file there now (all zero when there is none)
  // For a replacement: the new file's permission bits, and the owner and group it is given
  // (-1: those the writer's new file gets).
  mode_t permissions = 0;
  uid_t owner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);
  const std::string& shown() const { return place.shown; }
};

// Decides how the file at `place` is written. A data file is refused, with "Permission
// denied", when it is write-protected: when its permission bits let nobody write it (so also
// for root, who could), or when this user may not write it; and when it is not a regular file.
// A missing file is made new with `newPermissions` (or those the umask allows). Throws
// base::FatalError; nothing is written.
WritePlan planWrite(FilePlace place, FileRole role, const std::string& where,
                    std::optional<mode_t> newPermissions = std::nullopt);

// The file at a place now (a link's target is not looked at); all zero for none.
FileIdentity identityAt(const FilePlace& place);

// A file opened to be written in place.
struct InPlaceFile {
  std::string path;  // as messages name it
  std::string where;
  base::FileDescriptor file;
  int fd() const { return file.get(); }
};

// Opens the planned file for reading and writing, and refuses it when it is no longer the one
// file planned (a backup: nor when it has gained a second name). Throws base::FatalError.
InPlaceFile openInPlace(const WritePlan& plan, FileRole role, const std::string& where);
// Cuts the file to nothing (synced), writes `bytes` and syncs them. Throws base::FatalError.
void rewriteInPlace(InPlaceFile& file, std::string_view bytes);
void closeInPlace(InPlaceFile& file);  // reports a failed close

}  // namespace storage
