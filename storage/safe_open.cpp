/*
 * Walks a path one component at a time, holding a descriptor for the directory reached, so that a
 * directory renamed or replaced behind the walk cannot redirect it. locateFile gives a FilePlace:
 * the open directory, the last component's name and the status found there, or no status for a
 * name not yet in use. openAt and openStream then open that name relative to the directory, refuse
 * a link there, and check the opened descriptor itself, since the name may have changed in
 * between. openRegularFile joins both steps and repeats them when a link turned up between them.
 */
#include "safe_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <deque>
#include <vector>

#include "fatal_error.h"
#include "files.h"

namespace storage {

namespace {

// As the kernel: at most 40 links on the way to one file.
constexpr int maxLinks = 40;

// Empty parts and "." drop out while ".." stays for the walk to take: "a//./b/../c/" gives a, b,
// "..", c. A trailing slash therefore makes no difference, and "/" gives no components.
std::deque<std::string> componentsOf(std::string_view path) {
  std::deque<std::string> components;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    if (!component.empty() && component != ".") components.emplace_back(component);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return components;
}

base::FileDescriptor openDirectoryHandle(int at, const char* name, const std::string& shown,
                                         const std::string& where) {
  // O_PATH needs no read permission on the directory, so one that may only be searched can still
  // be walked through. O_NOFOLLOW with O_DIRECTORY makes the open fail if a link has replaced the
  // directory since it was looked at.
  const int fd = openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) base::throwFileError(errno, shown, where);
  return base::FileDescriptor(fd);
}

// The link at `name` in `directory` may be followed: its owner is this user, root, or the
// directory's owner.
bool trustedLink(int directory, const struct stat& link) {
  if (link.st_uid == geteuid() || link.st_uid == 0) return true;
  struct stat holder {};
  // When the directory's status cannot be read, the answer is no, and the link is refused.
  return fstat(directory, &holder) == 0 && holder.st_uid == link.st_uid;
}

std::string linkTarget(int directory, const std::string& name, const std::string& shown,
                       const std::string& where) {
  std::vector<char> target(4096);
  const ssize_t length = readlinkat(directory, name.c_str(), target.data(), target.size());
  if (length < 0) base::throwFileError(errno, shown, where);
  // readlinkat cuts a long target without an error and adds no terminating zero. A full buffer may
  // thus be a cut target, so 4095 bytes is the longest accepted.
  if (static_cast<std::size_t>(length) == target.size())
    base::throwFileError(ENAMETOOLONG, shown, where);
  return std::string(target.data(), static_cast<std::size_t>(length));
}

// `link` names the link refused: the file itself, or one on the way to it.
[[noreturn]] void refuseLink(const std::string& shown, const std::string& link, uid_t owner,
                             const std::string& where) {
  const std::string made =
      "a symbolic link that another user (uid " + std::to_string(owner) + ") made";
  throw base::FatalError(
      (link == shown ? shown + " is " + made : shown + " leads through " + link + ", " + made) +
          "; it is not followed: remove it, or have its target's owner make it",
      base::locationOf(where, shown));
}

}  // namespace

// The type bits of a mode form one value, not separate flags, so they are masked and compared
// whole. A type outside the table still gets words for the message.
std::string fileKind(mode_t mode) {
  struct Kind {
    mode_t type;
    const char* words;
  };
  constexpr std::array<Kind, 7> kinds{{
      {S_IFREG, "a regular file"},
      {S_IFDIR, "a directory"},
      {S_IFLNK, "a symbolic link"},
      {S_IFIFO, "a FIFO"},
      {S_IFCHR, "a character device"},
      {S_IFBLK, "a block device"},
      {S_IFSOCK, "a socket"},
  }};
  for (const Kind& kind : kinds)
    if ((mode & S_IFMT) == kind.type) return kind.words;
  return "not a file";
}

void refuseEntry(const std::string& shown, const std::string& what, const std::string& where) {
  throw base::FatalError(shown + " is " + what + ", not a regular file; it is left as it is",
                         base::locationOf(where, shown));
}

namespace {

// One walk down a path, a component at a time: the directory reached (open, in the place),
// the components still to take, and how messages name the directory reached so far.
class PathWalk {
 public:
  // `shown` and `where` are kept as references and must outlive the walk.
  PathWalk(int from, std::string_view path, Links links, const std::string& shown,
           const std::string& where)
      : links_(links), shown_(shown), where_(where), pending_(componentsOf(path)) {
    place_.shown = shown;
    const bool absolute = path.starts_with('/');
    // Opening "." gives the place a handle of its own, so `from` stays with the caller. An
    // absolute path ignores `from`.
    place_.directory =
        openDirectoryHandle(absolute ? AT_FDCWD : from, absolute ? "/" : ".", shown, where);
    // A path such as "", "." or "/" names no entry within a directory, only the directory itself.
    if (pending_.empty()) base::throwFileError(EISDIR, shown, where);
    // `shown` without `path`, then the steps taken from there.
    reached_ = absolute                ? "/"
               : shown.ends_with(path) ? shown.substr(0, shown.size() - path.size())
                                       : std::string();
  }

  // Takes the next component; gives true once the walk has reached the file's place.
  bool step() {
    // Each call uses up one component. When it gives false, at least one is still pending: a link
    // puts its target's components in, and a final ".." throws.
    std::string component = std::move(pending_.front());
    pending_.pop_front();
    const bool last = pending_.empty();
    if (component == "..") {
      stepUp(last);
      return false;
    }
    struct stat info {};
    if (fstatat(place_.directory.get(), component.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // Only the last component may be missing; a missing directory on the way is an error.
      if (!last || errno != ENOENT) base::throwFileError(errno, shown_, where_);
      place_.name = std::move(component);  // a file yet to be made
      return true;
    }
    // A link on the way is considered under either setting of links_. A final link that is not to
    // be followed becomes the place with its own status, and openAt then refuses it by kind.
    if (S_ISLNK(info.st_mode) && (!last || links_ == Links::followTrusted)) {
      followLink(component, info);
      return false;
    }
    if (last) {
      place_.name = std::move(component);
      place_.status = info;
      return true;
    }
    enterDirectory(component, info);
    return false;
  }

  bool done() const { return pending_.empty(); }
  FilePlace take() { return std::move(place_); }

 private:
  void stepUp(bool last) {
    // The parent is that of the directory really reached. After a link to /x/y, ".." leads to /x,
    // not to the directory that held the link.
    place_.directory = openDirectoryHandle(place_.directory.get(), "..", shown_, where_);
    reached_ += "../";
    if (last) base::throwFileError(EISDIR, shown_, where_);
  }

  // A trusted link's target takes the link's place among the components still to take.
  void followLink(const std::string& component, const struct stat& link) {
    if (!trustedLink(place_.directory.get(), link))
      refuseLink(shown_, reached_ + component, link.st_uid, where_);
    // The count covers the whole walk, nested links included, so links that lead to each other end
    // at the 41st with ELOOP.
    if (--linksLeft_ < 0) base::throwFileError(ELOOP, shown_, where_);
    const std::string target = linkTarget(place_.directory.get(), component, shown_, where_);
    // A relative target goes on from place_.directory, which is still the directory holding the
    // link; an absolute one starts again at the root.
    if (target.starts_with('/')) {
      place_.directory = openDirectoryHandle(AT_FDCWD, "/", shown_, where_);
      reached_ = "/";
    }
    std::deque<std::string> expanded = componentsOf(target);
    if (expanded.empty()) base::throwFileError(ENOENT, shown_, where_);
    // With "c" still pending, a link to "../x" leaves "..", "x", "c". The new components pass the
    // same checks, so links inside the target are examined too.
    pending_.insert(pending_.begin(), expanded.begin(), expanded.end());
  }

  void enterDirectory(const std::string& component, const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) base::throwFileError(ENOTDIR, shown_, where_);
    place_.directory =
        openDirectoryHandle(place_.directory.get(), component.c_str(), shown_, where_);
    reached_ += component + "/";
  }

  Links links_;
  const std::string& shown_;
  const std::string& where_;
  FilePlace place_;
  std::deque<std::string> pending_;
  std::string reached_;
  int linksLeft_ = maxLinks;
};

}  // namespace

FilePlace locateFile(int from, std::string_view path, Links links, const std::string& shown,
                     const std::string& where) {
  PathWalk walk(from, path, links, shown, where);
  while (!walk.done())
    if (walk.step()) break;
  // The place, with its open directory, moves out to the caller, so the walk must not be used
  // after this.
  return walk.take();
}

base::FileDescriptor openAt(const FilePlace& place, int flags, const std::string& where,
                            mode_t mode) {
  // Checked before the open because opening a device or a FIFO can itself have an effect. A place
  // without a status goes on, so that O_CREAT in `flags` can make the file.
  if (place.status && !S_ISREG(place.status->st_mode))
    refuseEntry(place.shown, fileKind(place.status->st_mode), where);
  const int fd = openat(place.directory.get(), place.name.c_str(),
                        flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) base::throwFileError(errno, place.shown, where);
  base::FileDescriptor file(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) base::throwFileError(errno, place.shown, where);
  // The earlier status described the name; this one describes what was really opened.
  if (!S_ISREG(info.st_mode)) refuseEntry(place.shown, fileKind(info.st_mode), where);
  // Regular files never block; the flag only kept the open from waiting on a FIFO.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

// A missing file, a directory and a socket all give false here, as a regular file does.
bool isStream(const FilePlace& place) {
  if (!place.status) return false;
  const mode_t type = place.status->st_mode & S_IFMT;
  return type == S_IFIFO || type == S_IFCHR || type == S_IFBLK;
}

base::FileDescriptor openStream(const FilePlace& place, int flags, const std::string& where) {
  // Without O_NONBLOCK, opening a FIFO waits here until its other end is opened.
  const int fd = openat(place.directory.get(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) base::throwFileError(errno, place.shown, where);
  base::FileDescriptor stream(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) base::throwFileError(errno, place.shown, where);
  // Device and inode together identify a file. The type is compared as well, because an inode
  // number can be used again for a new file of another kind.
  if (!place.status || info.st_dev != place.status->st_dev || info.st_ino != place.status->st_ino ||
      (info.st_mode & S_IFMT) != (place.status->st_mode & S_IFMT))
    throw base::FatalError(place.shown + " changed while it was opened (it is now " +
                               fileKind(info.st_mode) + "); it is left as it is",
                           base::locationOf(where, place.shown));
  return stream;
}

base::FileDescriptor openRegularFile(int from, std::string_view path, Links links, int flags,
                                     const std::string& shown, const std::string& where,
                                     mode_t mode) {
  for (int attempt = 1;; ++attempt) {
    // This stands outside the try, so an error of the walk, such as a refused link, is final at
    // once.
    const FilePlace place = locateFile(from, path, links, shown, where);
    try {
      return openAt(place, flags, where, mode);
    } catch (const base::FatalError&) {
      // A link put at the name after it was looked at: look again, then the error stands.
      struct stat now {};
      const bool becameLink =
          fstatat(place.directory.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(now.st_mode) && links == Links::followTrusted;
      // At most three attempts are made, and only while a link that may be followed stands at the
      // name. Otherwise the error of the open is passed on unchanged.
      if (!becameLink || attempt == 3) throw;
    }
  }
}

std::string readAll(int fd, const std::string& shown, const std::string& where) {
  std::string content;
  std::vector<char> block(std::size_t{64} * 1024);
  for (;;) {
    // Reading starts at the descriptor's current position, and a short read is no end: only zero
    // bytes are.
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) base::throwFileError(errno, shown, where);
    if (got == 0) return content;
    content.append(block.data(), static_cast<std::size_t>(got));
  }
}

void syncDirectory(int directory, const std::string& shown, const std::string& where) {
  // The directory handles of a walk are O_PATH, which fsync does not accept, so the directory is
  // opened again for reading.
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // a directory this user may not read is synced by its writers
  const base::FileDescriptor handle(fd);
  // EINVAL comes from file systems that cannot sync a directory, and is passed over.
  if (fsync(fd) != 0 && errno != EINVAL) base::throwFileError(errno, shown, where);
}

}  // namespace storage
