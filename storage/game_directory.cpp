/*
 * Turns the game directory's text into one open handle and resolves every later file name against
 * it. The first constructor splits the text, walks to the directory and keeps one of three
 * results: the handle, an errno or a caught refusal. handle() returns the first or throws for the
 * others, and the locate, open and read functions all pass through it, so a failed opening
 * surfaces at the first file asked for.
 */
#include "game_directory.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "fatal_error.h"
#include "files.h"

namespace storage {

namespace {

// The directory part of the text and the start of every file name in it.
struct Split {
  std::string directory;
  std::string prefix;
};

// For "game/ord" the last slash is at 4, giving "game" and "ord". "game/" gives an empty prefix,
// "/ord" gives "/", and a text without a slash, even an empty one, gives ".".
Split splitText(const std::string& text) {
  const std::size_t slash = text.find_last_of('/');
  if (slash == std::string::npos) return {".", text};
  return {slash == 0 ? "/" : text.substr(0, slash), text.substr(slash + 1)};
}

}  // namespace

GameDirectory::GameDirectory(std::string text) : text_(std::move(text)) {
  const Split split = splitText(text_);
  prefix_ = split.prefix;
  // Opened plainly first, so that a missing or unreadable directory leaves its errno for handle()
  // to report.
  const int plain = open(split.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (plain < 0) {
    openError_ = errno;
    return;
  }
  close(plain);
  // Walked again step by step, so that a link on the way that another user made is refused
  // rather than followed; the last step names a file that need not exist.
  try {
    const FilePlace place = locateFile(AT_FDCWD, split.directory + "/.ordwick-probe", Links::never,
                                       split.directory, "openGameDirectory");
    // Opening "." gives a descriptor of its own, which outlives `place`.
    const int fd = openat(place.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      openError_ = errno;
      return;
    }
    directory_ = std::make_shared<const base::FileDescriptor>(fd);
  } catch (const base::FatalError& refusal) {
    refusal_ = std::make_shared<const base::FatalError>(refusal);
  }
}

GameDirectory::GameDirectory(std::string text, base::FileDescriptor directory, Links dataLinks)
    : text_(std::move(text)),
      directory_(std::make_shared<const base::FileDescriptor>(std::move(directory))),
      dataLinks_(dataLinks) {}

// The descriptor stays owned by directory_, so callers must not close it. EBADF serves when
// neither a handle nor an errno was kept.
int GameDirectory::handle(std::string_view name, const std::string& where) const {
  if (refusal_) throw *refusal_;
  if (!directory_) base::throwFileError(openError_ ? openError_ : EBADF, path(name), where);
  return directory_->get();
}

namespace {

// Tests the bare name, before entry() puts the prefix in front of it.
Links linksFor(const GameDirectory& game, std::string_view name) {
  return name.starts_with(".ordwick-") ? Links::never : game.dataLinks();
}

}  // namespace

FilePlace locateDataFile(const GameDirectory& game, std::string_view name,
                         const std::string& where) {
  return locateFile(game.handle(name, where), game.entry(name), linksFor(game, name),
                    game.path(name), where);
}

base::FileDescriptor openDataFile(const GameDirectory& game, std::string_view name, int flags,
                                  const std::string& where, mode_t mode) {
  return openRegularFile(game.handle(name, where), game.entry(name), linksFor(game, name), flags,
                         game.path(name), where, mode);
}

std::string readDataFile(const GameDirectory& game, std::string_view name,
                         const std::string& where) {
  const base::FileDescriptor file = openDataFile(game, name, O_RDONLY, where);
  return readAll(file.get(), game.path(name), where);
}

FilePlace locateOwnFile(const GameDirectory& game, std::string_view name,
                        const std::string& where) {
  return locateFile(game.handle(name, where), game.entry(name), Links::never, game.path(name),
                    where);
}

}  // namespace storage
