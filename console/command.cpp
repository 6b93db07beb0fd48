/*
 * Carries out a copy command inside the process. The line is split into two names, the source is
 * streamed block by block into a Replacement, and the destination changes only when that is
 * committed after the last block. File errors travel up as FatalError to runCommand, which prints
 * them instead of passing them on.
 */
#include "command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "files.h"
#include "replace.h"
#include "wrap.h"

namespace console {

namespace {

struct CopyNames {
  std::string source;
  std::string destination;
};

std::size_t commonPrefixLength(std::string_view a, std::string_view b) {
  std::size_t length = 0;
  while (length < a.size() && length < b.size() && a[length] == b[length]) ++length;
  return length;
}

// "copy SRC DST". The names may hold spaces (the game directory is put in front of both), so
// the split is the space that makes the two names most alike: the lines the programs build
// name two files in one directory.
std::optional<CopyNames> parseCopy(std::string_view line) {
  constexpr std::string_view verb = "copy ";
  if (!line.starts_with(verb)) return std::nullopt;
  const std::string_view names = line.substr(verb.size());
  std::optional<CopyNames> best;
  std::size_t bestLength = 0;
  // For "copy /g/a b/x.dat /g/a b/x.bak" the first and third spaces give names with no common
  // start, while the second gives "/g/a b/x.dat" and "/g/a b/x.bak", alike for 9 characters, and
  // wins.
  for (std::size_t space = names.find(' '); space != std::string_view::npos;
       space = names.find(' ', space + 1)) {
    const std::string_view source = names.substr(0, space);
    const std::string_view destination = names.substr(space + 1);
    if (source.empty() || destination.empty()) continue;
    const std::size_t length = commonPrefixLength(source, destination);
    // The first usable split is taken even with nothing in common; after that only a longer match
    // replaces it, so a tie keeps the earlier space.
    if (!best || length > bestLength) {
      best = CopyNames{std::string(source), std::string(destination)};
      bestLength = length;
    }
  }
  return best;
}

void copyFile(const CopyNames& names) {
  // Opened before the replacement is begun, so a missing source fails before any temporary file
  // exists.
  const int source = open(names.source.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) throwFileError(errno, names.source, "copy");
  Replacement replacement;
  try {
    replacement = beginReplacement(names.destination, "copy", names.source);
  } catch (...) {
    close(source);
    throw;
  }
  std::vector<char> block(std::size_t{256} * 1024);
  for (;;) {
    const ssize_t got = read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept now, because the clean-up calls below may change errno.
      const int error = errno;
      close(source);
      abandonReplacement(replacement);
      throwFileError(error, names.source, "copy");
    }
    if (got == 0) break;
    try {
      writeReplacement(replacement, std::string_view(block.data(), static_cast<std::size_t>(got)));
    } catch (...) {
      // writeReplacement has already abandoned the temporary file, so only the source is left to
      // close.
      close(source);
      throw;
    }
  }
  close(source);
  commitReplacement(replacement);
}

}  // namespace

void runCommand(std::string_view commandLine) {
  const auto names = parseCopy(commandLine);
  if (!names) {
    printWrapped("Cannot run: " + std::string(commandLine));
    return;
  }
  try {
    copyFile(*names);
  } catch (const FatalError& error) {
    printWrapped("Cannot copy " + names->source + " to " + names->destination + ": " +
                 error.what());
  }
}

}  // namespace console
