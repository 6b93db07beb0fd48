/*
 * Puts bytes into files through descriptors, so that a file under its final name is swapped whole
 * rather than written over. A replacement runs in a fixed order: beginReplacement opens a
 * temporary beside the file, writeReplacement or a caller's copyAll fills it, and
 * commitReplacement renames it into place or abandonReplacement removes it. The Replacement passed
 * between them carries the directory, names, permissions and owner. Temporaries a killed run left
 * behind are found again by the form of their names.
 */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <vector>

#include "replace.h"

namespace storage {

namespace {

// Temporaries are named "." + file name + "." + six characters, beside the file.
constexpr std::size_t temporarySuffixLength = 6;

}  // namespace

std::string randomNameSuffix() {
  constexpr std::string_view letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, temporarySuffixLength> random{};
  std::size_t got = 0;
  while (got < random.size()) {
    const ssize_t n = getrandom(random.data() + got, random.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // The bytes not filled stay zero, and the mix below still varies the letters.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Without the kernel's random bytes the process and the clock still make the name unlikely
  // to be taken; a taken one is tried again by the caller.
  unsigned long mixed = static_cast<unsigned long>(getpid()) * 2654435761ul + clock();
  std::string suffix;
  // Each letter takes one random byte plus what is left of `mixed`, modulo 62. With all bytes zero
  // and `mixed` at 63 the suffix is "BBAAAA": 63 % 62 is 1, then 63 / 62 leaves 1, then 0.
  for (const unsigned char byte : random) {
    suffix += letters[(byte + mixed) % letters.size()];
    mixed /= letters.size();
  }
  return suffix;
}

void writeAll(int fd, std::string_view bytes, const std::string& path, const std::string& where,
              std::size_t* progress) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      base::throwFileError(errno, path, where);
    }
    // Nothing written for a non-empty request counts as a full disk; going on would loop forever.
    if (written == 0) base::throwFileError(ENOSPC, path, where);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    if (progress) *progress += static_cast<std::size_t>(written);
  }
}

std::string readWholeFile(const std::string& path, const std::string& where) {
  const base::FileDescriptor file =
      openRegularFile(AT_FDCWD, path, Links::followTrusted, O_RDONLY, path, where);
  return readAll(file.get(), path, where);
}

Replacement beginReplacement(const WritePlan& plan, std::string where) {
  Replacement replacement;
  // A duplicate of its own, so the replacement does not depend on how long the plan keeps its
  // descriptor open.
  replacement.directory =
      base::FileDescriptor(fcntl(plan.place.directory.get(), F_DUPFD_CLOEXEC, 0));
  if (!replacement.directory.valid()) base::throwFileError(errno, plan.shown(), where);
  replacement.name = plan.place.name;
  replacement.shown = plan.shown();
  replacement.where = std::move(where);
  // Only noted here: until commitReplacement sets them, the temporary is open to its owner alone.
  replacement.mode = plan.permissions;
  replacement.owner = plan.owner;
  replacement.group = plan.group;
  for (int attempt = 0;; ++attempt) {
    replacement.temporary = "." + replacement.name + "." + randomNameSuffix();
    const int fd = openat(replacement.directory.get(), replacement.temporary.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      replacement.file = base::FileDescriptor(fd);
      return replacement;
    }
    // Only a taken name is tried again, with a new suffix; attempts run from 0 to 100, so the
    // 101st taken name is an error.
    if (errno != EEXIST || attempt == 100)
      base::throwFileError(errno, replacement.shown, replacement.where);
  }
}

void writeReplacement(Replacement& replacement, std::string_view bytes) {
  try {
    writeAll(replacement.file.get(), bytes, replacement.shown, replacement.where);
  } catch (...) {
    // The temporary is gone when this throws, whereas a caller that writes to the descriptor
    // itself must abandon the replacement on failure.
    abandonReplacement(replacement);
    throw;
  }
}

void commitReplacement(Replacement& replacement, RenameSync sync) {
  // Takes the error by value, since closing and unlinking in abandonReplacement may change errno.
  const auto fail = [&](int error) {
    abandonReplacement(replacement);
    base::throwFileError(error, replacement.shown, replacement.where);
  };
  const int fd = replacement.file.get();
  // Set on the open file because the umask does not cut fchmod's bits, and before the rename, so
  // the final name never shows the temporary's permissions.
  if (fchmod(fd, replacement.mode) != 0) fail(errno);
  const bool setsOwnership =
      replacement.owner != static_cast<uid_t>(-1) || replacement.group != static_cast<gid_t>(-1);
  if (setsOwnership && fchown(fd, replacement.owner, replacement.group) != 0) fail(errno);
  // The content must reach the disk before the rename, or a power cut could leave the name on a
  // file without its bytes.
  if (fsync(fd) != 0) fail(errno);
  // Released first, so that abandonReplacement cannot close the same number again if close fails.
  if (close(replacement.file.release()) != 0) fail(errno);
  if (renameat(replacement.directory.get(), replacement.temporary.c_str(),
               replacement.directory.get(), replacement.name.c_str()) != 0)
    fail(errno);
  if (sync == RenameSync::byCaller) return;
  // The new file already stands under its name, so there is no temporary to abandon; a failed sync
  // is passed on only where the caller requires it.
  try {
    syncDirectory(replacement.directory.get(), replacement.shown, replacement.where);
  } catch (const base::FatalError&) {
    if (sync == RenameSync::required) throw;
  }
}

void abandonReplacement(Replacement& replacement) {
  replacement.file.reset();
  if (replacement.directory.valid())
    unlinkat(replacement.directory.get(), replacement.temporary.c_str(), 0);
}

// For info.dat the prefix is ".info.dat." and a match has 10 + 6 = 16 characters. A temporary
// still being written looks the same, so no replacement of this file may be under way.
void removeStrayTemporaries(const FilePlace& place) {
  std::string prefix = "." + place.name;
  prefix += '.';
  // Opened anew rather than duplicated: a duplicate would share its read position with the place's
  // descriptor, and closedir closes this one.
  const int listed = openat(place.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* listing = fdopendir(listed);
  if (!listing) {
    close(listed);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    struct stat info {};
    // The exact length spares the temporaries of longer names: ".info.dat.bak.aB3dE9" has the
    // prefix but 20 characters.
    if (name.size() == prefix.size() + temporarySuffixLength && name.starts_with(prefix) &&
        fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode))
      unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
}

void copyAll(int from, int to, const std::string& shownFrom, const std::string& shownTo,
             const std::string& where) {
  for (bool kernelCopies = true;;) {
    if (kernelCopies) {
      // Null offsets make the kernel use and advance both descriptors' own positions, so each
      // round, or the buffered copy after it, goes on where the last one stopped.
      const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
      if (copied > 0) continue;
      if (copied == 0) return;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        base::throwFileError(errno, shownFrom, where);
      kernelCopies = false;  // the positions stand where the kernel left them
    }
    std::vector<char> block(std::size_t{256} * 1024);
    const ssize_t got = read(from, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) base::throwFileError(errno, shownFrom, where);
    if (got == 0) return;
    writeAll(to, std::string_view(block.data(), static_cast<std::size_t>(got)), shownTo, where);
  }
}

text::TextFile openTextFile(const std::string& path) {
  return text::textFileOf(path, readWholeFile(path, "openTextFile"));
}

void removeStrayTemporaries(const GameDirectory& game, std::string_view name, FileRole role) {
  try {
    removeStrayTemporaries(role == FileRole::data ? locateDataFile(game, name, "copy")
                                                  : locateOwnFile(game, name, "copy"));
  } catch (const base::FatalError&) {
    // reported by the operation that reaches the file
  }
}

mode_t sharedFileMode(int directory) {
  struct stat info {};
  // A directory that cannot be examined counts as not group-writable, which gives the narrower
  // 0640 instead of 0660.
  const bool groupWrites = fstat(directory, &info) == 0 && (info.st_mode & S_IWGRP);
  return groupWrites ? S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP : S_IRUSR | S_IWUSR | S_IRGRP;
}

std::string userName() {
  std::array<char, 1024> buffer{};
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A failed lookup, such as an entry too large for the buffer, ends in the number as well. The
  // name found points into `buffer`, so it is copied out on return.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return "uid " + std::to_string(geteuid());
}

}  // namespace storage
