#include "save_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <tuple>
#include <utility>
#include <variant>

#include "files.h"
#include "history.h"

namespace storage {

namespace {

// The form, line by line: the heading with the program's name; the direction and one state per
// change (the only bytes that change once written); the count; each change as a line of its
// numbers followed by its file name, before and after bytes and a line end; and a check sum of
// everything from the count on, which tells a whole journal from any other bytes.
constexpr std::string_view headingStart = "ORDWICK SAVE JOURNAL 2 ";
constexpr std::string_view journalPrefix = ".ordwick-journal.";
constexpr std::string_view draftPrefix = ".ordwick-journal-draft.";
constexpr std::string_view discardedPrefix = ".ordwick-discarded.";
constexpr std::string_view endMark = "END ";
constexpr std::size_t suffixLength = 6;
constexpr std::size_t longestProgramName = 16;
// No offset or size in a journal may come near what a file position can hold.
constexpr std::uintmax_t largestPosition = std::uintmax_t{1} << 62;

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

std::string statesText(const Journal& journal) {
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
                              static_cast<std::uintmax_t>(change.name.size()),
                              static_cast<std::uintmax_t>(change.before.size()),
                              static_cast<std::uintmax_t>(change.after.size())})
      text += ' ' + std::to_string(number);
    text += '\n';
    text += change.name;
    text += change.before;
    text += change.after;
    text += '\n';
  }
  return text;
}

// Reads a journal's text back, piece by piece; false when a piece is not there.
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
  bool bytes(std::uintmax_t count, std::string& out) {
    if (rest.size() < count) return false;
    out.assign(rest.substr(0, count));
    rest.remove_prefix(count);
    return true;
  }
};

// The next number of a line, at most `limit`.
template <typename Number>
bool numberFrom(std::string_view& text, Number& out, std::uintmax_t limit) {
  if (!text.starts_with(' ')) return false;
  text.remove_prefix(1);
  std::uintmax_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || value > limit ||
      value > static_cast<std::uintmax_t>(std::numeric_limits<Number>::max()))
    return false;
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

// Whether the change's numbers fit its kind: a region lies within what a file can hold and
// its old bytes are no longer than the new; an append adds to a file of a possible length.
bool possibleChange(const FileChange& change) {
  const auto offset = static_cast<std::uintmax_t>(change.offset);
  switch (change.kind) {
    case ChangeKind::whole:
      return change.offset == 0 && change.sizeBefore == 0;
    case ChangeKind::append:
      return change.before.empty() && change.sizeBefore == 0 && !change.after.empty();
    case ChangeKind::region:
      return change.before.size() <= change.after.size() &&
             offset + change.after.size() <= largestPosition;
  }
  return false;
}

std::optional<std::string> readEntry(Reader& reader, JournalEntry& entry) {
  const std::string notWhole = "it is not whole";
  std::string_view numbers;
  if (!reader.line(numbers) || numbers.empty()) return notWhole;
  FileChange& change = entry.change;
  const char kind = numbers.front();
  if (kind != 'W' && kind != 'A' && kind != 'R') return notWhole;
  change.kind = static_cast<ChangeKind>(kind);
  numbers.remove_prefix(1);
  int late = 0;
  std::size_t nameLength = 0;
  std::uintmax_t beforeLength = 0;
  std::uintmax_t afterLength = 0;
  constexpr auto any = std::numeric_limits<std::uintmax_t>::max();
  if (!numberFrom(numbers, late, 1) || !numberFrom(numbers, entry.identity.device, any) ||
      !numberFrom(numbers, entry.identity.inode, any) ||
      !numberFrom(numbers, change.offset, largestPosition) ||
      !numberFrom(numbers, change.sizeBefore, largestPosition) ||
      !numberFrom(numbers, nameLength, 255) ||
      !numberFrom(numbers, beforeLength, reader.rest.size()) ||
      !numberFrom(numbers, afterLength, reader.rest.size()) || !numbers.empty())
    return "it holds a number that no save writes";
  change.carriesLateLines = late != 0;
  if (!reader.bytes(nameLength, change.name) || !reader.bytes(beforeLength, change.before) ||
      !reader.bytes(afterLength, change.after) || !reader.take("\n"))
    return notWhole;
  if (!possibleChange(change)) return "it holds a change that no save makes";
  return std::nullopt;
}

bool programNameChar(char c) {
  return c >= 'a' && c <= 'z';
}

void writeByteAt(Journal& journal, off_t offset, char byte) {
  if (!journal.file.valid() || !journal.recording) return;
  for (;;) {
    const ssize_t written = pwrite(journal.file.get(), &byte, 1, offset);
    if (written == 1) break;
    if (written < 0 && errno == EINTR) continue;
    base::throwFileError(written < 0 ? errno : ENOSPC, journal.shown, "recordState");
  }
  if (fdatasync(journal.file.get()) != 0) base::throwFileError(errno, journal.shown, "recordState");
}

// The state line follows the heading, whose length the program's name sets.
off_t stateLineOffset(std::string_view program) {
  return static_cast<off_t>(headingStart.size() + program.size() + 1);
}

// How messages name an entry of the game directory.
std::string shownEntry(const GameDirectory& game, const std::string& entry) {
  return game.path(std::string_view(entry).substr(game.entry("").size()));
}

// Reads at most `limit` bytes, and one more to tell that the file holds more.
std::string readBounded(int fd, std::uintmax_t limit, const std::string& shown) {
  std::string text;
  std::array<char, 65536> block{};
  while (text.size() <= limit) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), limit + 1 - text.size()));
    const ssize_t got = pread(fd, block.data(), wanted, static_cast<off_t>(text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) base::throwFileError(errno, shown, "readJournal");
    if (got == 0) break;
    text.append(block.data(), static_cast<std::size_t>(got));
  }
  return text;
}

// What a look at one journal found: taken up, left to another program or removed (nothing to
// do), or refused for a reason.
struct Refused {
  std::string reason;
  std::string remedy;
};
using Examined = std::variant<Journal, std::monostate, Refused>;

std::string discardRemedy(const ProgramFiles& program) {
  return "move it aside with \"" + std::string(program.program) +
         " recover --discard\" (or remove it) and start again";
}

Examined examineJournal(const GameDirectory& game, int directory, const std::string& entry,
                        const ProgramFiles& program, std::uintmax_t sizeBound) {
  const std::string shown = shownEntry(game, entry);
  struct stat listed {};
  if (fstatat(directory, entry.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::monostate{};
    base::throwFileError(errno, shown, "readJournal");
  }
  if (!S_ISREG(listed.st_mode))
    return Refused{"it is " + fileKind(listed.st_mode), discardRemedy(program)};
  if (listed.st_size == 0) {
    // A finished journal that a sticky directory kept its finisher from removing.
    unlinkat(directory, entry.c_str(), 0);
    return std::monostate{};
  }
  if (static_cast<std::uintmax_t>(listed.st_size) > sizeBound)
    return Refused{"it is larger than a journal of the game's files can be (" +
                       std::to_string(sizeBound) + " bytes)",
                   discardRemedy(program)};
  const int fd = openat(directory, entry.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    return Refused{
        "this user may not write it (it belongs to uid " + std::to_string(listed.st_uid) + ")",
        "have its owner or root run \"" + std::string(program.program) + " recover\", or " +
            discardRemedy(program)};
  if (fd < 0) base::throwFileError(errno, shown, "readJournal");
  Journal journal;
  journal.file = base::FileDescriptor(fd);
  journal.shown = shown;
  journal.name = entry;
  journal.directory = directory;
  struct stat opened {};
  if (fstat(fd, &opened) != 0) base::throwFileError(errno, shown, "readJournal");
  if (!S_ISREG(opened.st_mode) || opened.st_ino != listed.st_ino || opened.st_dev != listed.st_dev)
    return Refused{"it was replaced while it was read", discardRemedy(program)};
  const ParsedJournal parsed = parseJournal(readBounded(fd, sizeBound, shown), program, journal);
  if (parsed.othersJournal) return std::monostate{};
  if (parsed.refusal) return Refused{*parsed.refusal, discardRemedy(program)};
  return journal;
}

[[noreturn]] void refuseJournal(const std::string& shown, const Refused& refused) {
  throw base::FatalError(shown + " is a save journal that cannot be taken up: " + refused.reason +
                             "; no file was changed. To go on, " + refused.remedy,
                         base::locationOf("readJournal", shown));
}

// The names of the journals and drafts in the game directory, after its file-name start.
struct JournalNames {
  std::vector<std::string> journals;
  std::vector<std::string> drafts;
};

JournalNames journalNames(const GameDirectory& game, int directory) {
  JournalNames names;
  const std::string journalStart = game.entry(journalPrefix);
  const std::string draftStart = game.entry(draftPrefix);
  const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) base::throwFileError(errno, game.path(journalPrefix), "readJournal");
  DIR* listing = fdopendir(listed);
  if (!listing) {
    close(listed);
    base::throwFileError(errno, game.path(journalPrefix), "readJournal");
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() == journalStart.size() + suffixLength && name.starts_with(journalStart))
      names.journals.emplace_back(name);
    else if (name.size() == draftStart.size() + suffixLength && name.starts_with(draftStart))
      names.drafts.emplace_back(name);
  }
  closedir(listing);
  std::sort(names.journals.begin(), names.journals.end());
  return names;
}

// A draft is a journal whose writing a kill interrupted before any file was touched.
void removeDrafts(const GameDirectory& game, int directory, const JournalNames& names,
                  const ProgramFiles& program) {
  for (const std::string& draft : names.drafts) {
    struct stat info {};
    if (fstatat(directory, draft.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string shown = shownEntry(game, draft);
    if (!S_ISREG(info.st_mode))
      refuseJournal(shown, Refused{"it is " + fileKind(info.st_mode), discardRemedy(program)});
    unlinkat(directory, draft.c_str(), 0);
  }
}

// The heading's program name: present, not too long, of the characters a name may hold.
bool readHeading(Reader& reader, std::string_view& heading) {
  return reader.take(headingStart) && reader.line(heading) && !heading.empty() &&
         heading.size() <= longestProgramName &&
         std::all_of(heading.begin(), heading.end(), programNameChar);
}

// The count line: a number and nothing else.
bool readCount(Reader& reader, std::size_t& count) {
  std::string_view countLine;
  return reader.line(countLine) && !countLine.empty() &&
         std::from_chars(countLine.data(), countLine.data() + countLine.size(), count).ptr ==
             countLine.data() + countLine.size();
}

// Whether a save of the program may change the file: one of its own, or the change history,
// which every save appends to.
bool savesMayChange(const ProgramFiles& program, const FileChange& change) {
  return program.holds(change.name) ||
         (change.name == historyFileName && change.kind == ChangeKind::append);
}

// Why the entries' names cannot be this program's save, or nothing: each names one of its
// files or the history, and none twice, but for the records of a file that a save overwrites
// several of at once (an import): regions of one file, none over another.
std::optional<std::string> namesFault(const std::vector<JournalEntry>& entries,
                                      const ProgramFiles& program) {
  std::vector<const FileChange*> changes;
  for (const JournalEntry& entry : entries) {
    if (!savesMayChange(program, entry.change))
      return "it names \"" + entry.change.name + "\", which is not a file of " +
             std::string(program.program);
    changes.push_back(&entry.change);
  }
  std::sort(changes.begin(), changes.end(), [](const FileChange* a, const FileChange* b) {
    return std::tie(a->name, a->offset) < std::tie(b->name, b->offset);
  });
  for (std::size_t i = 1; i < changes.size(); ++i) {
    const FileChange& first = *changes[i - 1];
    const FileChange& second = *changes[i];
    if (first.name != second.name) continue;
    if (first.kind != ChangeKind::region || second.kind != ChangeKind::region)
      return "it names " + first.name + " twice";
    if (first.offset + static_cast<off_t>(first.after.size()) > second.offset)
      return "it writes " + first.name + " at " + std::to_string(second.offset) + " twice";
  }
  return std::nullopt;
}

// The state line: the direction, then one state a change. Gives false when it is not one.
bool readStates(std::string_view states, std::vector<JournalEntry>& entries) {
  if (states[0] != static_cast<char>(Direction::finish) &&
      states[0] != static_cast<char>(Direction::undo))
    return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!validState(states[i + 1])) return false;
    entries[i].state = static_cast<ChangeState>(states[i + 1]);
  }
  return true;
}

}  // namespace

std::string journalText(std::string_view program, const Journal& journal) {
  const std::string counted = entriesText(journal.entries);
  return std::string(headingStart) + std::string(program) + "\n" + statesText(journal) + counted +
         std::string(endMark) + hexText(checkSum(counted)) + "\n";
}

ParsedJournal parseJournal(std::string_view text, const ProgramFiles& program, Journal& journal) {
  const std::string notWhole = "it is not whole";
  Reader reader{text};
  std::string_view heading;
  if (!readHeading(reader, heading)) return {"it is not a save journal of this version", false};
  if (heading != program.program) return {std::nullopt, true};
  std::string_view states;
  if (!reader.line(states) || states.empty()) return {notWhole, false};
  const std::string_view counted = reader.rest;
  std::size_t count = 0;
  if (!readCount(reader, count)) return {notWhole, false};
  if (count == 0 || states.size() != count + 1)
    return {"it holds a number of changes that no save makes", false};
  std::vector<JournalEntry> entries(count);
  for (auto& entry : entries)
    if (auto refusal = readEntry(reader, entry)) return {refusal, false};
  const std::string_view summed = counted.substr(0, counted.size() - reader.rest.size());
  if (!reader.take(endMark) || !reader.take(hexText(checkSum(summed))) || !reader.take("\n") ||
      !reader.rest.empty())
    return {notWhole, false};
  if (auto refusal = namesFault(entries, program)) return {refusal, false};
  if (!readStates(states, entries)) return {notWhole, false};
  journal.direction = static_cast<Direction>(states[0]);
  journal.entries = std::move(entries);
  journal.stateLine = stateLineOffset(program.program);
  return {};
}

// The journal is written under a draft's name and only then renamed to a journal's name, so
// that a journal under its own name is always whole.
Journal writeJournal(const GameDirectory& game, const ProgramFiles& program,
                     std::vector<JournalEntry> entries) {
  constexpr const char* where = "writeJournal";
  Journal journal;
  journal.entries = std::move(entries);
  journal.stateLine = stateLineOffset(program.program);
  journal.directory = game.handle(journalPrefix, where);
  const std::string suffix = randomNameSuffix();
  const std::string draft = game.entry(draftPrefix) + suffix;
  const std::string shownDraft = game.path(draftPrefix) + suffix;
  journal.name = game.entry(journalPrefix) + suffix;
  journal.shown = game.path(journalPrefix) + suffix;
  const int fd = openat(journal.directory, draft.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) base::throwFileError(errno, shownDraft, where);
  journal.file = base::FileDescriptor(fd);
  try {
    // In a directory its group may write, any operator of the group may have to finish or undo
    // the save at the next run, so the group may read and write the journal too.
    struct stat directory {};
    if (fstat(journal.directory, &directory) == 0 && (directory.st_mode & S_IWGRP) &&
        fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP) != 0)
      base::throwFileError(errno, shownDraft, where);
    writeAll(fd, journalText(program.program, journal), shownDraft, where);
    if (fsync(fd) != 0) base::throwFileError(errno, shownDraft, where);
    if (renameat(journal.directory, draft.c_str(), journal.directory, journal.name.c_str()) != 0)
      base::throwFileError(errno, journal.shown, where);
  } catch (...) {
    unlinkat(journal.directory, draft.c_str(), 0);
    throw;
  }
  // No file is touched before the journal's name lasts: a journal that cannot be made to last
  // goes again, and the save fails with every file as it was.
  try {
    syncDirectory(journal.directory, journal.shown, where);
  } catch (...) {
    unlinkat(journal.directory, journal.name.c_str(), 0);
    throw;
  }
  return journal;
}

// The state in memory is set first: a change whose state could not be recorded still counts as
// begun, so that a failed save undoes it.
void recordState(Journal& journal, std::size_t index, ChangeState state) {
  journal.entries[index].state = state;
  writeByteAt(journal, journal.stateLine + 1 + static_cast<off_t>(index), static_cast<char>(state));
}

void recordDirection(Journal& journal, Direction direction) {
  journal.direction = direction;
  writeByteAt(journal, journal.stateLine, static_cast<char>(direction));
}

void stopRecording(Journal& journal) {
  journal.recording = false;
}

void removeJournal(Journal& journal) {
  if (!journal.file.valid()) return;
  if (unlinkat(journal.directory, journal.name.c_str(), 0) == 0) {
    // The save is whole already: a journal that a failed sync brings back after a power cut
    // is finished again, which changes nothing.
    try {
      syncDirectory(journal.directory, journal.shown, "removeJournal");
    } catch (const base::FatalError&) {
      // not the save's failure
    }
  } else if (ftruncate(journal.file.get(), 0) == 0) {
    // A sticky directory lets only the journal's owner or the directory's remove it. Emptied,
    // it reads as a finished journal: no run applies it again, and its owner's next run
    // removes it.
    fsync(journal.file.get());
  }
  journal.file.reset();
}

std::vector<Journal> leftJournals(const GameDirectory& game, const ProgramFiles& program,
                                  std::uintmax_t sizeBound) {
  const int directory = game.handle(journalPrefix, "readJournal");
  const JournalNames names = journalNames(game, directory);
  removeDrafts(game, directory, names, program);
  std::vector<Journal> journals;
  for (const std::string& name : names.journals) {
    Examined examined = examineJournal(game, directory, name, program, sizeBound);
    if (auto* refused = std::get_if<Refused>(&examined))
      refuseJournal(shownEntry(game, name), *refused);
    if (auto* journal = std::get_if<Journal>(&examined)) journals.push_back(std::move(*journal));
  }
  return journals;
}

std::vector<std::string> discardRefusedJournals(const GameDirectory& game,
                                                const ProgramFiles& program,
                                                std::uintmax_t sizeBound) {
  constexpr const char* where = "discardJournal";
  const int directory = game.handle(journalPrefix, where);
  const JournalNames names = journalNames(game, directory);
  std::vector<std::string> moved;
  // Under the journal's own six characters where that name is free, else under new ones.
  const auto moveAside = [&](const std::string& name) {
    std::string suffix = name.substr(name.size() - suffixLength);
    for (int attempt = 0;; ++attempt, suffix = randomNameSuffix()) {
      const std::string aside = game.entry(discardedPrefix) + suffix;
      if (renameat2(directory, name.c_str(), directory, aside.c_str(), RENAME_NOREPLACE) == 0) {
        moved.push_back(shownEntry(game, aside));
        syncDirectory(directory, moved.back(), where);
        return;
      }
      if (errno != EEXIST || attempt == 100)
        base::throwFileError(errno, shownEntry(game, name), where);
    }
  };
  for (const std::string& draft : names.drafts) {
    struct stat info {};
    if (fstatat(directory, draft.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(info.st_mode))
      moveAside(draft);
  }
  for (const std::string& name : names.journals)
    if (std::holds_alternative<Refused>(examineJournal(game, directory, name, program, sizeBound)))
      moveAside(name);
  return moved;
}

}  // namespace storage
