/*
 * Reads an import's input whole into memory and gives up once it is larger than the caller's
 * bound. A regular file is measured before its first byte is read. A stream has no such size to
 * ask for, so the read loop tests the bound again as the bytes come in, which also covers a file
 * that grows meanwhile.
 */
#include "import_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_descriptor.h"
#include "file_errors.h"
#include "safe_open.h"

namespace cli {

namespace {

constexpr const char* where = "readImportInput";
constexpr std::size_t chunk = std::size_t{1} << 16;

[[noreturn]] void refuseSize(std::size_t bound, const std::string& shown) {
  throw base::FatalError(
      "More than the " + std::to_string(bound) + " bytes an export of these files can hold",
      base::locationOf(where, shown), shown);
}

// The operator's file, reached as --output's is (a link followed only by the rule for shared
// directories): a regular file, or a FIFO or device another program writes into.
base::FileDescriptor openInput(const std::string& path, std::size_t bound) {
  const storage::FilePlace place =
      storage::locateFile(AT_FDCWD, path, storage::Links::followTrusted, path, where);
  // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
  if (storage::isStream(place)) return storage::openStream(place, O_RDONLY | O_NOCTTY, where);
  if (!place.status) base::throwFileError(ENOENT, path, where);
  base::FileDescriptor file = storage::openAt(place, O_RDONLY | O_NOCTTY, where);
  struct stat info {};
  if (fstat(file.get(), &info) != 0) base::throwFileError(errno, path, where);
  if (static_cast<std::uintmax_t>(info.st_size) > bound) refuseSize(bound, path);
  return file;
}

}  // namespace

std::string readImportInput(const std::string& path, std::size_t bound) {
  const bool standardInput = path == "-";
  const std::string shown = standardInput ? "standard input" : path;
  // Stays empty for standard input, whose descriptor is not this function's to close.
  base::FileDescriptor opened;
  if (!standardInput) opened = openInput(path, bound);
  const int fd = standardInput ? STDIN_FILENO : opened.get();
  std::string bytes;
  for (;;) {
    // The string grows by a chunk before the read and is then cut back to what came. It was within
    // the bound before that, so it reaches at most bound + 65536 bytes.
    const std::size_t at = bytes.size();
    bytes.resize(at + chunk);
    const ssize_t got = read(fd, bytes.data() + at, chunk);
    if (got < 0 && errno == EINTR) {
      bytes.resize(at);
      continue;
    }
    if (got < 0) base::throwFileError(errno, shown, where);
    bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) return bytes;
    if (bytes.size() > bound) refuseSize(bound, shown);
  }
}

}  // namespace cli
