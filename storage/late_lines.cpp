#include "late_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "files.h"

namespace storage {

namespace {

// Appends what the file holds past `bytes` to `bytes`; gives what was added.
std::string readRest(OpenOldFile& file) {
  std::string added;
  char block[8192];
  for (;;) {
    const ssize_t got =
        pread(file.fd, block, sizeof block, static_cast<off_t>(file.bytes.size() + added.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) base::throwFileError(errno, file.path, file.where);
    if (got == 0) break;
    added.append(block, static_cast<std::size_t>(got));
  }
  file.bytes += added;
  return added;
}

// The same, but a line the writer is still writing is waited for: an append that crosses a
// page of the file can be seen half done. While the file does not end with a line end and
// still grows, it is read again a moment later.
std::string readOnward(OpenOldFile& file) {
  constexpr auto moment = std::chrono::milliseconds(1);
  std::string added = readRest(file);
  while (!file.bytes.empty() && file.bytes.back() != '\n') {
    std::this_thread::sleep_for(moment);
    const std::string more = readRest(file);
    if (more.empty()) break;
    added += more;
  }
  return added;
}

}  // namespace

OpenOldFile::~OpenOldFile() {
  if (fd >= 0) close(fd);
}

void openOldFile(OpenOldFile& file, const GameDirectory& game, std::string_view name,
                 const std::string& where) {
  file.path = game.path(name);
  file.where = where;
  const FilePlace place = locateDataFile(game, name, where);
  if (!place.status) return;
  file.fd = openAt(place, O_RDONLY, where).release();
  readOnward(file);
}

std::string readUntilQuiet(OpenOldFile& file) {
  constexpr auto pause = std::chrono::milliseconds(10);
  constexpr int quietPauses = 5;
  if (file.fd < 0) return {};
  std::string added = readOnward(file);
  for (int quiet = 0; quiet < quietPauses;) {
    std::this_thread::sleep_for(pause);
    const std::string more = readOnward(file);
    quiet = more.empty() ? quiet + 1 : 0;
    added += more;
  }
  return added;
}

}  // namespace storage
