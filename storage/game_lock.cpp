/*
 * Coordinates runs of the tools through kernel locks on files in the game directory. GameLock
 * takes one shared or exclusive lock and keeps it for as long as its descriptor is open.
 * OpenScreenMark makes a small file of its own and keeps it locked, and otherOpenScreens tells
 * live marks from abandoned ones by asking whether that lock is still there. Both rely on the lock
 * ending with the process, however it ends.
 */
#include "game_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>

#include "files.h"

namespace storage {

namespace {

constexpr std::string_view lockName = ".ordwick-lock";
constexpr std::string_view markPrefix = ".ordwick-open.";
constexpr std::size_t suffixLength = 6;
constexpr std::size_t longestMark = 256;
// Saves hold the lock for milliseconds, a restore or a start's backups of a large game for a
// few seconds; a lock held longer than this is reported rather than waited on for ever.
constexpr auto longestWait = std::chrono::seconds(30);
constexpr auto pollInterval = std::chrono::milliseconds(10);

// The errors on which a reader falls back to a shared lock; other errors are reported.
bool mayNotWrite(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

struct flock wholeFile(short type) {
  // Value initialization matters here: a start and length of 0 cover the file to its end whatever
  // its size, and open-file-description locks need l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// A word of a mark as it may be shown: printable ASCII only, at most 32 characters.
std::string shownWord(std::string word) {
  // A blank becomes '?' too, so a user name stays one word when a mark is split at blanks. Bytes
  // above 0x7e are caught whether char is signed (negative, so below 0x21) or not.
  std::replace_if(
      word.begin(), word.end(), [](char c) { return c < 0x21 || c > 0x7e; }, '?');
  if (word.size() > 32) word.resize(32);
  return word;
}

}  // namespace

GameLock::GameLock(const GameDirectory& game, const ProgramFiles& program, LockFor purpose)
    : game_(&game), program_(&program) {
  constexpr const char* where = "lockGameDirectory";
  const bool reading = purpose != LockFor::saving;
  const std::string shown = game.path(lockName);
  // Leaves file_ empty, so held() and exclusive() are both false.
  if (purpose == LockFor::starting && !game.opened()) {
    exclusive_ = false;
    return;
  }
  const FilePlace place = locateOwnFile(game, lockName, where);
  if (place.status && !S_ISREG(place.status->st_mode))
    refuseEntry(shown, fileKind(place.status->st_mode), where);
  const int directory = place.directory.get();
  const mode_t mode = sharedFileMode(directory);
  // O_NONBLOCK keeps the open from hanging if the entry is a FIFO.
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = openat(directory, place.name.c_str(), O_RDWR | O_CREAT | flags, mode);
  // A write lock needs a descriptor open for writing, so a read-only one can only carry the shared
  // lock chosen below.
  if (fd < 0 && reading && mayNotWrite(errno)) {
    exclusive_ = false;
    fd = openat(directory, place.name.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == ENOENT) return;  // no tool has saved here, and none can while so
  }
  if (fd < 0) base::throwFileError(errno, shown, where);
  file_ = base::FileDescriptor(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) base::throwFileError(errno, shown, where);
  // Checked again on the open descriptor, because the entry may have changed since it was located.
  if (!S_ISREG(info.st_mode)) refuseEntry(shown, fileKind(info.st_mode), where);
  if (!place.status && info.st_uid == geteuid()) fchmod(fd, mode);  // what the umask took away
  struct flock lock = wholeFile(exclusive_ ? F_WRLCK : F_RDLCK);
  const auto giveUp = std::chrono::steady_clock::now() + longestWait;
  // F_OFD_SETLK returns at once when the lock is taken, so polling every 10 ms is what makes the
  // time limit possible. EAGAIN and EACCES mean another holder; other errors except an
  // interruption end the wait.
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EAGAIN && errno != EACCES && errno != EINTR)
      base::throwFileError(errno, shown, where);
    if (std::chrono::steady_clock::now() > giveUp)
      throw base::FatalError("Another tool has held the lock of the game directory (" + shown +
                                 ") for " + std::to_string(longestWait.count()) +
                                 " seconds; nothing was changed: try again later",
                             base::locationOf(where, shown));
    std::this_thread::sleep_for(pollInterval);
  }
}

OpenScreenMark::OpenScreenMark(const GameDirectory& game, const ProgramFiles& program)
    : game_(&game) {
  int directory = -1;
  try {
    directory = game.handle(markPrefix, "markOpenScreen");
  } catch (const base::FatalError&) {
    return;
  }
  // O_EXCL refuses a name that exists, so each attempt draws a new suffix; after ten failures the
  // screen runs unmarked.
  for (int attempt = 0; attempt < 10 && !file_.valid(); ++attempt) {
    name_ = game.entry(markPrefix) + randomNameSuffix();
    file_ = base::FileDescriptor(openat(directory, name_.c_str(),
                                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH));
  }
  if (!file_.valid()) return;
  fchmod(file_.get(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  struct flock lock = wholeFile(F_WRLCK);
  const std::string text = std::string(program.program) + " " + shownWord(userName()) + " " +
                           std::to_string(getpid()) + "\n";
  // A mark without its lock or its full text would mislead other runs, so either failure removes
  // it.
  if (fcntl(file_.get(), F_OFD_SETLK, &lock) != 0 ||
      write(file_.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    unlinkat(directory, name_.c_str(), 0);
    file_.reset();
  }
}

OpenScreenMark::~OpenScreenMark() {
  if (!file_.valid()) return;
  try {
    // The name goes while the lock is still held, since file_ closes only after this body.
    unlinkat(game_->handle(markPrefix, "markOpenScreen"), name_.c_str(), 0);
  } catch (const base::FatalError&) {
    // the directory went away: so did the mark
  }
}

std::vector<OpenScreen> otherOpenScreens(const GameDirectory& game) {
  std::vector<OpenScreen> screens;
  int directory = -1;
  try {
    directory = game.handle(markPrefix, "findOpenScreens");
  } catch (const base::FatalError&) {
    return screens;
  }
  const std::string start = game.entry(markPrefix);
  const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return screens;
  // On success the listing owns the descriptor and closedir() closes it; on failure it must be
  // closed here.
  DIR* listing = fdopendir(listed);
  if (!listing) {
    close(listed);
    return screens;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    // Without a prefix, `start` has 14 characters, so only names of exactly 20 are looked at.
    if (name.size() != start.size() + suffixLength || !name.starts_with(start)) continue;
    const base::FileDescriptor mark(
        openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!mark.valid() || fstat(mark.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Made anew for each entry, because F_OFD_GETLK overwrites it: with F_UNLCK when nothing
    // conflicts, otherwise with the lock in the way.
    struct flock lock = wholeFile(F_WRLCK);
    if (fcntl(mark.get(), F_OFD_GETLK, &lock) != 0) continue;
    if (lock.l_type == F_UNLCK) {
      unlinkat(directory, entry->d_name, 0);  // its run was killed
      continue;
    }
    std::array<char, longestMark> text{};
    const ssize_t got = pread(mark.get(), text.data(), text.size() - 1, 0);
    if (got <= 0) continue;
    std::istringstream words(std::string(text.data(), static_cast<std::size_t>(got)));
    std::string program;
    std::string user;
    long process = 0;
    // This run's own mark also shows as locked, being held through another open file description,
    // so it is left out by its process id.
    if (!(words >> program >> user >> process) || process == getpid()) continue;
    screens.push_back({shownWord(program), shownWord(user), process});
  }
  closedir(listing);
  return screens;
}

std::string describe(const OpenScreen& screen) {
  return screen.program + " of " + screen.user + " (process " + std::to_string(screen.process) +
         ")";
}

}  // namespace storage
