/*
 * Does the file work on plain descriptors and reports the errors that stop an operation as
 * FatalError, through throwFileError. A replacement runs begin, any number of writes, then commit
 * or abandon; the Replacement carries the descriptor and the temporary's name between the steps,
 * and its fd is -1 once there is nothing left to close. The target keeps its old content until the
 * rename in the commit. Appends go straight into the file instead, and undo themselves on failure
 * where they can.
 */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <vector>

#include "replace.h"

namespace console {

namespace {

struct ErrnoMessage {
  int error;
  const char* message;
};

// ENOENT is left out because its message depends on whether the directory exists; messageForErrno
// handles it before searching here.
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

// Temporaries are named "." + file name + "." + six characters, beside the file.
constexpr std::size_t temporarySuffixLength = 6;

// stat follows links, so a link to a directory counts as one; a failed stat counts as no
// directory.
bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string parentDirectory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void writeAll(int fd, std::string_view bytes, const std::string& path, const std::string& where,
              std::size_t* progress) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwFileError(errno, path, where);
    }
    // Treated as a full disk, since trying again with no progress could loop for ever.
    if (written == 0) throwFileError(ENOSPC, path, where);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // Counted after each write, so that a caller catching a later error knows how much went out.
    if (progress) *progress += static_cast<std::size_t>(written);
  }
}

// Follows at most 40 links, so a ring of links ends too. A name that is no link, or does not
// exist, is returned as it stands, which makes a dangling link give its missing target.
std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink(current.c_str(), target.data(), target.size() - 1);
    if (length < 0) return current;
    std::string next(target.data(), static_cast<std::size_t>(length));
    // A relative target counts from the link's own directory: "/g/a.dat" pointing to "b.dat" gives
    // "/g/b.dat".
    if (next.front() != '/') next.insert(0, parentDirectory(current) + "/");
    current = std::move(next);
  }
  return current;
}

std::string messageForErrno(int error, const std::string& path) {
  if (error == ENOENT)
    return isDirectory(parentDirectory(path)) ? "File not found" : "Path not found";
  for (const auto& entry : errnoMessages)
    if (entry.error == error) return entry.message;
  return "Path/File access error";
}

std::string locationOf(std::string_view operation, const std::string& path) {
  return std::string(operation) + "(" + path + ")";
}

void throwFileError(int error, const std::string& path, const std::string& where) {
  throw FatalError(messageForErrno(error, path), locationOf(where, path));
}

std::string readWholeFile(const std::string& path, const std::string& where) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwFileError(errno, path, where);
  std::string content;
  std::vector<char> block(std::size_t{64} * 1024);
  for (;;) {
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      // close may change errno, so the read's error is kept first.
      const int error = errno;
      close(fd);
      throwFileError(error, path, where);
    }
    if (got == 0) break;
    content.append(block.data(), static_cast<std::size_t>(got));
  }
  close(fd);
  return content;
}

Replacement beginReplacement(const WritePlan& plan, std::string where) {
  Replacement replacement;
  replacement.target = plan.target;
  replacement.where = std::move(where);
  replacement.mode = plan.permissions;
  replacement.owner = plan.owner;
  replacement.group = plan.group;
  // For "/g/a.dat" the pattern is "/g/.a.dat.XXXXXX", and mkostemp writes the real name over the
  // X's in this string. Lying in the target's directory lets the rename replace the target in one
  // step. removeStrayTemporaries looks for the same form, so the two must change together.
  replacement.temporary = parentDirectory(replacement.target) + "/." +
                          baseName(replacement.target) + "." +
                          std::string(temporarySuffixLength, 'X');
  replacement.fd = mkostemp(replacement.temporary.data(), O_CLOEXEC);
  if (replacement.fd < 0) throwFileError(errno, replacement.target, replacement.where);
  return replacement;
}

void writeReplacement(Replacement& replacement, std::string_view bytes) {
  try {
    writeAll(replacement.fd, bytes, replacement.target, replacement.where);
  } catch (...) {
    abandonReplacement(replacement);
    throw;
  }
}

void commitReplacement(Replacement& replacement) {
  // Takes the error by value, before the clean-up can change errno. It always throws, so the steps
  // after a failed one are not reached.
  const auto fail = [&](int error) {
    abandonReplacement(replacement);
    throwFileError(error, replacement.target, replacement.where);
  };
  // mkostemp makes the file readable and writable by its owner alone, so the planned permission
  // bits are set before it takes the target's name.
  if (fchmod(replacement.fd, replacement.mode) != 0) fail(errno);
  // -1 leaves an id as it is; with both at -1 no fchown is needed.
  const bool setsOwnership =
      replacement.owner != static_cast<uid_t>(-1) || replacement.group != static_cast<gid_t>(-1);
  if (setsOwnership && fchown(replacement.fd, replacement.owner, replacement.group) != 0)
    fail(errno);
  // The content must reach the disk before the rename, or a crash could leave the target's name on
  // an incomplete file.
  if (fsync(replacement.fd) != 0) fail(errno);
  const int fd = replacement.fd;
  // Cleared before closing, so that nothing closes the same descriptor number a second time; the
  // failure paths from here on only unlink.
  replacement.fd = -1;
  if (close(fd) != 0) {
    const int error = errno;
    unlink(replacement.temporary.c_str());
    throwFileError(error, replacement.target, replacement.where);
  }
  if (rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    const int error = errno;
    unlink(replacement.temporary.c_str());
    throwFileError(error, replacement.target, replacement.where);
  }
  syncDirectoryOf(replacement.target);
}

void abandonReplacement(Replacement& replacement) {
  if (replacement.fd >= 0) close(replacement.fd);
  replacement.fd = -1;
  unlink(replacement.temporary.c_str());
}

// Makes the rename itself last through a crash. Errors are ignored, because the new file is
// already in place by then.
void syncDirectoryOf(const std::string& path) {
  const int directory = open(parentDirectory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
}

// A failed append takes its bytes off again, so that the file is as it was; only when nothing
// else was appended around them, so that a line another writer added is never cut.
void appendToFile(const std::string& path, std::string_view bytes, const std::string& where) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throwFileError(errno, path, where);
  struct stat before {};
  if (fstat(fd, &before) != 0) {
    const int error = errno;
    close(fd);
    throwFileError(error, path, where);
  }
  std::size_t written = 0;
  try {
    writeAll(fd, bytes, path, where, &written);
    // A failed sync takes the same way out as a failed write, so even a complete append is taken
    // off again.
    if (fdatasync(fd) != 0) throwFileError(errno, path, where);
  } catch (...) {
    struct stat after {};
    // With 100 bytes before and 30 written, a size of 130 is cut back to 100; a size of 145 shows
    // that someone else added 15 bytes, and the file is left alone.
    if (written > 0 && fstat(fd, &after) == 0 &&
        after.st_size == before.st_size + static_cast<off_t>(written))
      (void)!ftruncate(fd, before.st_size);  // best effort: the first error is the one to report
    close(fd);
    throw;
  }
  if (close(fd) != 0) throwFileError(errno, path, where);
}

// A data file's link is followed first, because the temporaries lie beside the file it leads to,
// not beside the link.
void removeStrayTemporaries(const std::string& path, FileRole role) {
  const std::string target = role == FileRole::data ? followLinks(path) : path;
  std::string prefix = "." + baseName(target);
  prefix += '.';
  const std::string directory = parentDirectory(target) + '/';
  DIR* listing = opendir(directory.c_str());
  if (!listing) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    // The exact length keeps other files out: for "a.dat" the name ".a.dat.k3Xp9Q" matches, while
    // ".a.dat.old.k3Xp9Q" is too long.
    if (name.size() == prefix.size() + temporarySuffixLength && name.starts_with(prefix))
      unlink((directory + std::string(name)).c_str());
  }
  closedir(listing);
}

}  // namespace console
