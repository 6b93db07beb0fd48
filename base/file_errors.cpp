/*
 * Turns an errno value and the path it was met on into the FatalError that the operator reads.
 * ENOENT is settled by a look at the disk, other values by a table with a general message as
 * fallback.
 */
#include "file_errors.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>

namespace base {

namespace {

struct ErrnoMessage {
  int error;
  const char* message;
};

// ENOENT has no row, since its message depends on the path as well as on the number.
constexpr std::array<ErrnoMessage, 15> errnoMessages{{
    {ENOTDIR, "Path not found"},
    {EACCES, "Permission denied"},
    {EPERM, "Permission denied"},
    {EROFS, "Permission denied"},
    {ETXTBSY, "Permission denied"},
    {EISDIR, "Path/File access error"},
    {ENOSPC, "Disk full"},
    {EDQUOT, "Disk full"},
    {EFBIG, "Disk full"},
    {EMFILE, "Too many files"},
    {ENFILE, "Too many files"},
    {ENAMETOOLONG, "Bad file name"},
    {EINVAL, "Bad file name"},
    {ELOOP, "Bad file name"},
    {EIO, "Device I/O error"},
}};

// A missing file is "File not found" in a directory that is there, "Path not found" otherwise.
bool directoryOfIsThere(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // "saves/info.dat" gives "saves" and "/info.dat" gives "/"; a bare "info.dat" gives ".", because
  // stat fails on an empty path.
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat info {};
  // A directory that stat cannot reach for another reason, such as a parent without search
  // permission, counts as missing too.
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string messageForErrno(int error, const std::string& path) {
  if (error == ENOENT) return directoryOfIsThere(path) ? "File not found" : "Path not found";
  for (const auto& entry : errnoMessages)
    if (entry.error == error) return entry.message;
  return "Path/File access error";
}

std::string locationOf(std::string_view operation, const std::string& path) {
  return std::string(operation) + "(" + path + ")";
}

void throwFileError(int error, const std::string& path, const std::string& where) {
  throw FatalError(messageForErrno(error, path), locationOf(where, path), path);
}

}  // namespace base
