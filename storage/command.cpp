#include "command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "files.h"
#include "replace.h"
#include "write_guard.h"
#include "write_plan.h"

namespace storage {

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
  for (std::size_t space = names.find(' '); space != std::string_view::npos;
       space = names.find(' ', space + 1)) {
    const std::string_view source = names.substr(0, space);
    const std::string_view destination = names.substr(space + 1);
    if (source.empty() || destination.empty()) continue;
    const std::size_t length = commonPrefixLength(source, destination);
    if (!best || length > bestLength) {
      best = CopyNames{std::string(source), std::string(destination)};
      bestLength = length;
    }
  }
  return best;
}

// The names of a copy between two files of the game directory, as its entries' names.
std::optional<CopyNames> namesInGame(const GameDirectory& game, const CopyNames& names) {
  const auto inGame = [&](const std::string& path) -> std::optional<std::string> {
    if (!path.starts_with(game.text())) return std::nullopt;
    std::string name = path.substr(game.text().size());
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    return name;
  };
  const auto source = inGame(names.source);
  const auto destination = inGame(names.destination);
  if (!source || !destination) return std::nullopt;
  return CopyNames{*source, *destination};
}

// Reads the next block of the source; empty at its end.
std::string_view readBlock(int source, std::vector<char>& block, const std::string& path) {
  for (;;) {
    const ssize_t got = read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) base::throwFileError(errno, path, "copy");
    return {block.data(), static_cast<std::size_t>(got)};
  }
}

// The backup as a new file renamed over its name (a link there is replaced, not followed); the
// name lasts with syncBackupNames.
void copyByReplacing(int source, const std::string& shownSource, const WritePlan& plan) {
  Replacement replacement = beginReplacement(plan, "copy");
  try {
    copyAll(source, replacement.file.get(), shownSource, replacement.shown, "copy");
  } catch (...) {
    abandonReplacement(replacement);
    throw;
  }
  commitReplacement(replacement, RenameSync::byCaller);
}

// Over a backup that cannot be replaced here (another operator's, in a directory with the
// sticky bit): written through in place, which keeps its owner.
void copyInPlace(int source, const std::string& shownSource, const WritePlan& plan) {
  InPlaceFile file = openInPlace(plan, FileRole::backup, "copy");
  std::string bytes;
  std::vector<char> block(std::size_t{256} * 1024);
  for (std::string_view got; !(got = readBlock(source, block, shownSource)).empty();) bytes += got;
  rewriteInPlace(file, bytes);
  closeInPlace(file);
}

// Gives whether the backup took its name by a rename: a new file, which no later write goes
// into (a backup with a second name is always replaced), so a generation may share its bytes.
bool copyFile(const GameDirectory& game, const CopyNames& names) {
  const FileWriteGuard writing;
  const std::string shownSource = game.path(names.source);
  const base::FileDescriptor source = openDataFile(game, names.source, O_RDONLY, "copy");
  struct stat info {};
  if (fstat(source.get(), &info) != 0) base::throwFileError(errno, shownSource, "copy");
  const WritePlan plan = planWrite(locateOwnFile(game, names.destination, "copy"), FileRole::backup,
                                   "copy", info.st_mode & 0777);
  if (plan.mode == WriteMode::inPlace) {
    copyInPlace(source.get(), shownSource, plan);
    return false;
  }
  copyByReplacing(source.get(), shownSource, plan);
  return true;
}

}  // namespace

void syncBackupNames(const GameDirectory& game) {
  try {
    const int directory = game.handle("", "copy");
    syncDirectory(directory, game.path(""), "copy");
  } catch (const base::FatalError&) {
    // each backup is whole under its name, old or new
  }
}

CommandOutcome runCommand(const GameDirectory& game, std::string_view commandLine) {
  const auto names = parseCopy(commandLine);
  const auto inGame = names ? namesInGame(game, *names) : std::nullopt;
  if (!inGame) return {"Cannot run: " + std::string(commandLine)};
  try {
    return {std::nullopt, copyFile(game, *inGame)};
  } catch (const base::FatalError& error) {
    return {"Cannot copy " + names->source + " to " + names->destination + ": " + error.what()};
  }
}

}  // namespace storage
