#include "import_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_descriptor.h"
#include "file_errors.h"

namespace cli {

namespace {

constexpr const char* where = "readImportInput";
constexpr std::size_t chunk = std::size_t{1} << 16;

}  // namespace

std::string readImportInput(const std::string& path, std::size_t bound) {
  const bool standardInput = path == "-";
  const std::string shown = standardInput ? "standard input" : path;
  base::FileDescriptor opened;
  if (!standardInput) {
    opened = base::FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!opened.valid()) base::throwFileError(errno, shown, where);
  }
  const int fd = standardInput ? STDIN_FILENO : opened.get();
  std::string bytes;
  for (;;) {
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
    if (bytes.size() > bound)
      throw base::FatalError(
          "More than the " + std::to_string(bound) + " bytes an export of these files can hold",
          base::locationOf(where, shown), shown);
  }
}

}  // namespace cli
