/*
 * Turns file-system calls that have already happened into lines of text in a shared record file. A
 * caller takes entryBefore ahead of a call that may create, truncate or remove an entry, then
 * passes the result to the matching hook after the call. The hooks stop at once when no record
 * file is open; otherwise they look up identities with fstat or fstatat, build the fields and hand
 * them to emit. The record's descriptor is the one piece of shared state, opened on first use and
 * kept for the life of the process.
 */
#include "call_recorder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace recorder {

namespace {

// RTLD_NEXT finds the next definition of `name` after this library in the search order, which
// skips the shim's own wrapper. The cast is unchecked, so Function must match the real signature.
template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The record file, opened once with the real open (the shim's own would count the call).
int recordFile() {
  // The static initialiser runs once, so a later change to the environment variable has no effect.
  // An unset or empty variable, or a failed open, leaves -1, which recording() reads as off.
  static const int fd = [] {
    const char* path = std::getenv("ORD_FAULT_RECORD");
    if (!path || !*path) return -1;
    static auto realOpen = real<int (*)(const char*, int, ...)>("open");
    return realOpen(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }();
  return fd;
}

// Inode numbers are unique only within one device, so both are needed: device 2049, inode 77 gives
// "2049:77".
std::string identity(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

bool recordable(const struct stat& info) {
  return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

// Gives nothing for a closed descriptor as well as for a pipe or terminal, so callers need one
// test for both.
std::optional<struct stat> statusOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !recordable(info)) return std::nullopt;
  return info;
}

std::string hex(const void* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2 + 1);
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    text += digits[byte[i] >> 4];
    text += digits[byte[i] & 15];
  }
  // An empty sequence becomes "-", which keeps the number of space-separated fields fixed.
  return text.empty() ? "-" : text;
}

std::string hexName(std::string_view name) {
  return hex(name.data(), name.size());
}

// One line, written with one write on the O_APPEND file, so that processes do not mix lines.
void emit(const char* call, const std::string& fields) {
  static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
  const std::string line = std::string(call) + " " + fields + "\n";
  // A short write goes on from where it stopped; an error or a zero return drops the rest of the
  // line.
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = realWrite(recordFile(), line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The directory that holds `path` (relative to `directory`, or absolute), and the entry's
// name in it.
struct Entry {
  struct stat directory;
  std::string name;
};

// Only the parent directory is looked up, never the entry, so this works after the entry was
// renamed away or unlinked. "a/b.dat" gives the identity of "a" and the name "b.dat".
std::optional<Entry> entryOf(int directory, const char* path) {
  const std::string_view text = path;
  const std::size_t slash = text.find_last_of('/');
  Entry entry{};
  entry.name =
      slash == std::string_view::npos ? std::string(text) : std::string(text.substr(slash + 1));
  int result = 0;
  // AT_FDCWD is a marker and not an open descriptor, so fstat would fail on it; the working
  // directory is read through "." instead.
  if (slash == std::string_view::npos) {
    result =
        directory == AT_FDCWD ? stat(".", &entry.directory) : fstat(directory, &entry.directory);
  } else {
    // For "/x" the text before the slash is empty, so the root is named outright.
    const std::string parent = slash == 0 ? "/" : std::string(text.substr(0, slash));
    result = fstatat(directory, parent.c_str(), &entry.directory, 0);
  }
  if (result != 0 || entry.name.empty()) return std::nullopt;
  return entry;
}

std::string entryFields(const Entry& entry) {
  return identity(entry.directory) + " " + hexName(entry.name);
}

// The mask drops the file-type bits, and the mode is printed in decimal: 0100644 becomes 420.
std::string madeFields(const Entry& entry, const struct stat& made) {
  return entryFields(entry) + " " + identity(made) + " " + std::to_string(made.st_mode & 07777) +
         " " + std::to_string(made.st_uid) + " " + std::to_string(made.st_gid);
}

}  // namespace

bool recording() {
  return recordFile() >= 0;
}

std::optional<struct stat> entryBefore(int directory, const char* path) {
  struct stat info {};
  // A symbolic link is described itself, not its target.
  if (!recording() || fstatat(directory, path, &info, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return info;
}

void opened(const char* call, int directory, const char* path, int flags,
            const std::optional<struct stat>& before, int fd) {
  if (!recording() || fd < 0) return;
  const auto made = statusOf(fd);
  if (!made || !S_ISREG(made->st_mode)) return;
  // O_CREAT alone does not prove a creation; the entry must also have been absent before.
  // Truncating a file that was already empty changes nothing and leaves no line.
  if (!before && (flags & O_CREAT)) {
    if (const auto entry = entryOf(directory, path))
      emit(call, "create " + madeFields(*entry, *made));
  } else if (before && (flags & O_TRUNC) && before->st_size > 0) {
    emit(call, "truncate " + identity(*made) + " 0");
  }
}

void madeDirectory(const char* call, int directory, const char* path) {
  if (!recording()) return;
  struct stat made {};
  const auto entry = entryOf(directory, path);
  if (entry && fstatat(directory, path, &made, AT_SYMLINK_NOFOLLOW) == 0)
    emit(call, "mkdir " + madeFields(*entry, made));
}

void wrote(const char* call, int fd, const void* bytes, size_t count, off_t offset) {
  if (!recording() || count == 0) return;
  if (const auto file = statusOf(fd); file && S_ISREG(file->st_mode))
    emit(call, "write " + identity(*file) + " " + std::to_string(offset) + " " + hex(bytes, count));
}

void wroteAtPosition(const char* call, int fd, const void* bytes, size_t count) {
  if (!recording() || count == 0) return;
  // On a pipe lseek returns -1, which fails the test below. At position 100 after 40 bytes, the
  // write began at 60.
  const off_t end = lseek(fd, 0, SEEK_CUR);
  if (end >= static_cast<off_t>(count))
    wrote(call, fd, bytes, count, end - static_cast<off_t>(count));
}

void copied(const char* call, int from, const off64_t* fromOffset, int to, const off64_t* toOffset,
            size_t count) {
  if (!recording() || count == 0) return;
  // The offsets are those after the copy, so the start is found by subtracting: an offset of 4096
  // after 1096 bytes means reading from 3000. The bytes are read back from the source because the
  // call itself never showed them to the program.
  const off_t sourceEnd = fromOffset ? *fromOffset : lseek(from, 0, SEEK_CUR);
  std::vector<char> bytes(count);
  if (sourceEnd < static_cast<off_t>(count) ||
      pread(from, bytes.data(), count, sourceEnd - static_cast<off_t>(count)) !=
          static_cast<ssize_t>(count))
    return;
  if (toOffset)
    wrote(call, to, bytes.data(), count, *toOffset - static_cast<off_t>(count));
  else
    wroteAtPosition(call, to, bytes.data(), count);
}

void truncated(const char* call, int fd, off_t size) {
  if (!recording()) return;
  if (const auto file = statusOf(fd))
    emit(call, "truncate " + identity(*file) + " " + std::to_string(size));
}

namespace {

void moved(const char* call, const char* kind, int fromDirectory, const char* from, int toDirectory,
           const char* to) {
  if (!recording()) return;
  const auto source = entryOf(fromDirectory, from);
  const auto target = entryOf(toDirectory, to);
  struct stat file {};
  // The file is looked up under its new name, since after a rename the old one is gone.
  if (source && target && fstatat(toDirectory, to, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
      recordable(file))
    emit(call, std::string(kind) + " " + entryFields(*source) + " " + entryFields(*target) + " " +
                   identity(file));
}

}  // namespace

void renamed(const char* call, int fromDirectory, const char* from, int toDirectory,
             const char* to) {
  moved(call, "rename", fromDirectory, from, toDirectory, to);
}

void linked(const char* call, int fromDirectory, const char* from, int toDirectory,
            const char* to) {
  moved(call, "link", fromDirectory, from, toDirectory, to);
}

// The identity has to come from `before`, as the entry can no longer be looked up.
void unlinked(const char* call, int directory, const char* path,
              const std::optional<struct stat>& before) {
  if (!recording() || !before || !recordable(*before)) return;
  if (const auto entry = entryOf(directory, path))
    emit(call, "unlink " + entryFields(*entry) + " " + identity(*before));
}

void changedMode(const char* call, int fd, mode_t mode) {
  if (!recording()) return;
  if (const auto file = statusOf(fd))
    emit(call, "chmod " + identity(*file) + " " + std::to_string(mode & 07777));
}

// The ids are read back from the file, because fchown accepts -1 for an id to be left as it is.
void changedOwner(const char* call, int fd) {
  if (!recording()) return;
  if (const auto file = statusOf(fd))
    emit(call, "chown " + identity(*file) + " " + std::to_string(file->st_uid) + " " +
                   std::to_string(file->st_gid));
}

void synced(const char* call, int fd, bool dataOnly) {
  if (!recording()) return;
  if (const auto file = statusOf(fd))
    emit(call, std::string(dataOnly ? "datasync " : "sync ") + identity(*file));
}

}  // namespace recorder
