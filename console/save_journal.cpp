#include "save_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <utility>

#include "files.h"

namespace console {

namespace {

// The form, line by line: the heading; the direction and one state per change (the only
// bytes that change once written); the count; each change as a line of its numbers followed
// by its path, before and after bytes and a line end; and a check sum of everything from the
// count on, which tells a whole journal from one whose writing was cut short.
constexpr std::string_view heading = "ORDWICK SAVE JOURNAL 1\n";
constexpr std::string_view journalPrefix = ".ordwick-journal.";
constexpr std::string_view draftPrefix = ".ordwick-journal-draft.";
constexpr std::string_view endMark = "END ";
constexpr std::size_t suffixLength = 6;

std::uint64_t checkSum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hexText(std::uint64_t value) {
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return std::string(digits.data(), result.ptr);
}

std::string stateLine(const Journal& journal) {
  std::string line(1, static_cast<char>(journal.direction));
  for (const auto& entry : journal.entries) line += static_cast<char>(entry.state);
  return line + '\n';
}

std::string entriesText(const std::vector<JournalEntry>& entries) {
  std::string text = std::to_string(entries.size()) + "\n";
  for (const auto& entry : entries) {
    const FileChange& change = entry.change;
    text += static_cast<char>(change.kind);
    for (const auto number : {static_cast<std::uintmax_t>(change.carriesLateLines),
                              static_cast<std::uintmax_t>(entry.identity.device),
                              static_cast<std::uintmax_t>(entry.identity.inode),
                              static_cast<std::uintmax_t>(change.offset),
                              static_cast<std::uintmax_t>(change.sizeBefore),
                              static_cast<std::uintmax_t>(change.path.size()),
                              static_cast<std::uintmax_t>(change.before.size()),
                              static_cast<std::uintmax_t>(change.after.size())})
      text += ' ' + std::to_string(number);
    text += '\n';
    text += change.path;
    text += change.before;
    text += change.after;
    text += '\n';
  }
  return text;
}

// Reads a journal's text back; false when it is not whole.
struct Reader {
  std::string_view rest;

  bool take(std::string_view expected) {
    if (!rest.starts_with(expected)) return false;
    rest.remove_prefix(expected.size());
    return true;
  }
  bool line(std::string_view& text) {
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    text = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
  }
  bool bytes(std::size_t count, std::string& out) {
    if (rest.size() < count) return false;
    out.assign(rest.substr(0, count));
    rest.remove_prefix(count);
    return true;
  }
};

template <typename Number>
bool numberFrom(std::string_view& text, Number& out) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  std::uintmax_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc()) return false;
  out = static_cast<Number>(value);
  text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
  return true;
}

bool validState(char c) {
  for (const auto state : {ChangeState::untouched, ChangeState::writingInPlace, ChangeState::done,
                           ChangeState::undoing, ChangeState::undone})
    if (c == static_cast<char>(state)) return true;
  return false;
}

bool readEntry(Reader& reader, JournalEntry& entry) {
  std::string_view numbers;
  if (!reader.line(numbers) || numbers.empty()) return false;
  FileChange& change = entry.change;
  const char kind = numbers.front();
  if (kind != 'W' && kind != 'A' && kind != 'R') return false;
  change.kind = static_cast<ChangeKind>(kind);
  numbers.remove_prefix(1);
  int late = 0;
  std::size_t pathLength = 0;
  std::size_t beforeLength = 0;
  std::size_t afterLength = 0;
  if (!numberFrom(numbers, late) || !numberFrom(numbers, entry.identity.device) ||
      !numberFrom(numbers, entry.identity.inode) || !numberFrom(numbers, change.offset) ||
      !numberFrom(numbers, change.sizeBefore) || !numberFrom(numbers, pathLength) ||
      !numberFrom(numbers, beforeLength) || !numberFrom(numbers, afterLength) || !numbers.empty())
    return false;
  change.carriesLateLines = late != 0;
  return reader.bytes(pathLength, change.path) && reader.bytes(beforeLength, change.before) &&
         reader.bytes(afterLength, change.after) && reader.take("\n");
}

// The entries and direction of a journal's text, or false when it is not whole.
bool parseJournal(std::string_view text, Journal& journal) {
  Reader reader{text};
  std::string_view states;
  if (!reader.take(heading) || !reader.line(states) || states.empty()) return false;
  const std::string_view counted = reader.rest;
  std::string_view countLine;
  std::size_t count = 0;
  if (!reader.line(countLine) || !numberFrom(countLine, count) || !countLine.empty() ||
      states.size() != count + 1)
    return false;
  std::vector<JournalEntry> entries(count);
  for (auto& entry : entries)
    if (!readEntry(reader, entry)) return false;
  const std::string_view summed = counted.substr(0, counted.size() - reader.rest.size());
  if (!reader.take(endMark) || !reader.take(hexText(checkSum(summed))) || !reader.take("\n") ||
      !reader.rest.empty())
    return false;
  if (states[0] != static_cast<char>(Direction::finish) &&
      states[0] != static_cast<char>(Direction::undo))
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!validState(states[i + 1])) return false;
    entries[i].state = static_cast<ChangeState>(states[i + 1]);
  }
  journal.direction = static_cast<Direction>(states[0]);
  journal.entries = std::move(entries);
  return true;
}

void writeByteAt(Journal& journal, off_t offset, char byte) {
  if (journal.fd < 0 || !journal.recording) return;
  for (;;) {
    const ssize_t written = pwrite(journal.fd, &byte, 1, offset);
    if (written == 1) break;
    if (written < 0 && errno == EINTR) continue;
    throwFileError(written < 0 ? errno : ENOSPC, journal.path, "recordState");
  }
  if (fdatasync(journal.fd) != 0) throwFileError(errno, journal.path, "recordState");
}

constexpr off_t stateLineOffset = static_cast<off_t>(heading.size());

std::string readJournalText(int fd, const std::string& path) {
  std::string text;
  std::array<char, 65536> block{};
  for (;;) {
    const ssize_t got = pread(fd, block.data(), block.size(), static_cast<off_t>(text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError(errno, path, "readJournal");
    if (got == 0) return text;
    text.append(block.data(), static_cast<std::size_t>(got));
  }
}

// Opens and locks the journal at `path`; none when a running save holds it or it is gone.
std::optional<Journal> claim(const std::string& path) {
  Journal journal;
  journal.path = path;
  journal.fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (journal.fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throwFileError(errno, path, "readJournal");
  }
  if (flock(journal.fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  // The save may have ended and removed it between the open and the lock.
  struct stat opened {};
  struct stat named {};
  if (fstat(journal.fd, &opened) != 0 || lstat(path.c_str(), &named) != 0 ||
      opened.st_ino != named.st_ino || opened.st_dev != named.st_dev || !S_ISREG(opened.st_mode))
    return std::nullopt;
  if (!parseJournal(readJournalText(journal.fd, path), journal)) journal.entries.clear();
  return journal;
}

}  // namespace

Journal::Journal(Journal&& other) noexcept
    : path(std::move(other.path)),
      fd(std::exchange(other.fd, -1)),
      direction(other.direction),
      entries(std::move(other.entries)),
      recording(other.recording) {}

Journal& Journal::operator=(Journal&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) close(fd);
    path = std::move(other.path);
    fd = std::exchange(other.fd, -1);
    direction = other.direction;
    entries = std::move(other.entries);
    recording = other.recording;
  }
  return *this;
}

Journal::~Journal() {
  if (fd >= 0) close(fd);
}

// The journal is written and locked under a name of its own and only then renamed to a
// journal's name, so that another program's start never finds a journal still being written.
Journal writeJournal(const std::string& gameDirectory, std::vector<JournalEntry> entries) {
  Journal journal;
  journal.entries = std::move(entries);
  std::string draft = gameDirectory + std::string(draftPrefix) + std::string(suffixLength, 'X');
  journal.fd = mkostemp(draft.data(), O_CLOEXEC);
  if (journal.fd < 0) throwFileError(errno, draft, "writeJournal");
  journal.path =
      gameDirectory + std::string(journalPrefix) + draft.substr(draft.size() - suffixLength);
  try {
    // In a directory its group may write, any operator of the group may have to finish or undo
    // the save at the next start, so the group may read and write the journal too.
    struct stat directory {};
    if (stat(parentDirectory(draft).c_str(), &directory) == 0 && (directory.st_mode & S_IWGRP))
      fchmod(journal.fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
    if (flock(journal.fd, LOCK_EX) != 0) throwFileError(errno, draft, "writeJournal");
    const std::string counted = entriesText(journal.entries);
    const std::string text = std::string(heading) + stateLine(journal) + counted +
                             std::string(endMark) + hexText(checkSum(counted)) + "\n";
    writeAll(journal.fd, text, draft, "writeJournal");
    if (fsync(journal.fd) != 0) throwFileError(errno, draft, "writeJournal");
    if (rename(draft.c_str(), journal.path.c_str()) != 0)
      throwFileError(errno, journal.path, "writeJournal");
  } catch (...) {
    unlink(draft.c_str());
    throw;
  }
  syncDirectoryOf(journal.path);
  return journal;
}

// The state in memory is set first: a change whose state could not be recorded still counts as
// begun, so that a failed save undoes it.
void recordState(Journal& journal, std::size_t index, ChangeState state) {
  journal.entries[index].state = state;
  writeByteAt(journal, stateLineOffset + 1 + static_cast<off_t>(index), static_cast<char>(state));
}

void recordDirection(Journal& journal, Direction direction) {
  journal.direction = direction;
  writeByteAt(journal, stateLineOffset, static_cast<char>(direction));
}

void stopRecording(Journal& journal) {
  journal.recording = false;
}

void removeJournal(Journal& journal) {
  if (journal.fd < 0) return;
  if (unlink(journal.path.c_str()) == 0) {
    syncDirectoryOf(journal.path);
  } else if (ftruncate(journal.fd, 0) == 0) {
    // A sticky directory lets only the journal's owner or the directory's remove it. Emptied,
    // it reads as a journal cut short before any file was touched: no start applies it again,
    // and its owner's next start removes it.
    fsync(journal.fd);
  }
  close(std::exchange(journal.fd, -1));
}

// A draft that a kill left is claimed like a journal and, not being whole, comes back empty.
std::vector<Journal> unclaimedJournals(const std::string& gameDirectory) {
  const std::string prefixPath = gameDirectory + std::string(journalPrefix);
  const std::string directory = parentDirectory(prefixPath);
  const auto isJournalName = [](std::string_view name) {
    for (const std::string_view prefix : {journalPrefix, draftPrefix})
      if (name.size() == prefix.size() + suffixLength && name.starts_with(prefix)) return true;
    return false;
  };
  std::vector<std::string> names;
  if (DIR* listing = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(listing))
      if (isJournalName(entry->d_name)) names.emplace_back(entry->d_name);
    closedir(listing);
  }
  std::vector<Journal> journals;
  const std::string slashed = directory == "/" ? directory : directory + "/";
  for (const auto& name : names)
    if (auto journal = claim(slashed + name)) journals.push_back(std::move(*journal));
  return journals;
}

}  // namespace console
