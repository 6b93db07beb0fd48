// How a file is to be written, decided before anything is written: replaced whole by a
// temporary file renamed over it, or written through in place where a replacement could not
// keep what the file is (its owner, group, mode, hard links or ACL); and the refusal of a
// file that may not be written.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace console {

enum class WriteMode { replace, inPlace };

// A data file is written through a symbolic link at its name, to the file the operator set
// up; a backup never is: a link at a backup's name is replaced by the backup itself.
enum class FileRole { data, backup };

// Which file a name stands for; all zero for no file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct WritePlan {
  std::string target;  // the file written: for a data file, symbolic links followed
  WriteMode mode = WriteMode::replace;
  FileIdentity identity;  // of the file at target now (all zero when there is none)
  // For a replacement: the new file's permission bits, and the owner and group it is given
  // (-1: those the writer's new file gets).
  mode_t permissions = 0;
  uid_t owner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);
};

// Decides how `path` is written. A data file is refused, with "Permission denied", when it is
// write-protected: when its permission bits let nobody write it (so also for root, who could),
// or when this user may not write it. A missing file is made new, with the permission bits of
// `modelPath` (or those the umask allows). Throws FatalError; nothing is written.
WritePlan planWrite(const std::string& path, FileRole role, const std::string& where,
                    const std::string& modelPath = {});

FileIdentity identityOf(const std::string& path);  // links followed

// A file opened to be written in place, closed when it goes.
struct InPlaceFile {
  std::string path;
  std::string where;
  int fd = -1;
  InPlaceFile() = default;
  InPlaceFile(const InPlaceFile&) = delete;
  InPlaceFile& operator=(const InPlaceFile&) = delete;
  InPlaceFile(InPlaceFile&& other) noexcept;
  InPlaceFile& operator=(InPlaceFile&& other) noexcept;
  ~InPlaceFile();
};

// Opens plan.target for reading and writing. A backup is opened without following a link,
// and refused when it is no longer the one file planned. Throws FatalError.
InPlaceFile openInPlace(const WritePlan& plan, FileRole role, const std::string& where);
// Cuts the file to nothing, writes `bytes` and syncs them. Throws FatalError.
void rewriteInPlace(InPlaceFile& file, std::string_view bytes);
void closeInPlace(InPlaceFile& file);  // reports a failed close

}  // namespace console
