#include "save_changes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "change_rules.h"
#include "console.h"
#include "files.h"
#include "keyboard.h"
#include "late_lines.h"
#include "replace.h"
#include "wrap.h"
#include "write_guard.h"
#include "write_plan.h"

namespace console {

namespace {

// The file's content, empty when it is missing.
std::string contentOf(const std::string& path, const std::string& where) {
  OpenOldFile file;
  openOldFile(file, path, where);
  return std::move(file.bytes);
}

InPlaceFile openForRegion(const std::string& path, const std::string& where) {
  InPlaceFile file;
  file.path = path;
  file.where = where;
  file.fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (file.fd < 0) throwFileError(errno, path, where);
  return file;
}

off_t sizeOf(const InPlaceFile& file) {
  struct stat info {};
  if (fstat(file.fd, &info) != 0) throwFileError(errno, file.path, file.where);
  return info.st_size;
}

std::string readRegion(const InPlaceFile& file, off_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(file.fd, bytes.data() + got, length - got, offset + off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwFileError(errno, file.path, file.where);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void syncData(const InPlaceFile& file) {
  if (fdatasync(file.fd) != 0) throwFileError(errno, file.path, file.where);
}

// Writes all of `bytes` at `offset`; a short write is continued.
void writeBytes(const InPlaceFile& file, off_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                             offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwFileError(errno, file.path, file.where);
    if (n == 0) throwFileError(ENOSPC, file.path, file.where);
    done += static_cast<std::size_t>(n);
  }
}

void writeRegion(const InPlaceFile& file, off_t offset, std::string_view bytes) {
  writeBytes(file, offset, bytes);
  syncData(file);
}

bool replacedSince(const JournalEntry& entry) {
  return identityOf(entry.change.path) != entry.identity;
}

// Gives change `index` the whole content `bytes` as `plan` says: a new file renamed over it,
// or the old file rewritten in place, its journal state set to `writing` first. Lines another
// writer adds to `old` just after the rename are appended to the new file.
void writeWhole(Journal& journal, std::size_t index, const WritePlan& plan, std::string_view bytes,
                ChangeState writing, const std::string& where, OpenOldFile* old = nullptr) {
  if (plan.mode == WriteMode::inPlace) {
    InPlaceFile file = openInPlace(plan, FileRole::data, where);
    recordState(journal, index, writing);
    rewriteInPlace(file, bytes);
    closeInPlace(file);
    return;
  }
  Replacement replacement = beginReplacement(plan, where);
  writeReplacement(replacement, bytes);
  commitReplacement(replacement);
  if (old && old->fd >= 0) {
    const std::string late = readUntilQuiet(*old);
    if (!late.empty()) appendToFile(plan.target, late, where);
  }
}

// Gives a whole change's file `content` unless it holds that already.
void writeWholeAgain(Journal& journal, std::size_t index, const std::string& content,
                     const std::string& now, ChangeState writing, const std::string& where) {
  if (content == now) return;
  const WritePlan plan = planWrite(journal.entries[index].change.path, FileRole::data, where);
  writeWhole(journal, index, plan, content, writing, where);
}

// The save's own step for change `index`: what another writer appended past the content the
// change was planned on is kept after the new content.
void applyChange(Journal& journal, std::size_t index, const WritePlan& plan,
                 const std::string& where) {
  const FileChange& change = journal.entries[index].change;
  switch (change.kind) {
    case ChangeKind::whole: {
      OpenOldFile old;
      openOldFile(old, plan.target, where);
      std::string content = change.after;
      if (old.bytes.starts_with(change.before)) content += old.bytes.substr(change.before.size());
      writeWhole(journal, index, plan, content, ChangeState::writingInPlace, where,
                 change.carriesLateLines ? &old : nullptr);
      break;
    }
    case ChangeKind::region: {
      InPlaceFile file = openForRegion(change.path, where);
      recordState(journal, index, ChangeState::writingInPlace);
      writeRegion(file, change.offset, change.after);
      closeInPlace(file);
      break;
    }
    case ChangeKind::append:
      recordState(journal, index, ChangeState::writingInPlace);
      appendToFile(change.path, change.after, where);
      break;
  }
  recordState(journal, index, ChangeState::done);
}

// Puts a region's old bytes back, and cuts a file that the region lengthened back to its old
// size, unless another writer has added to it past the region since. False when the region
// holds neither the old nor the new bytes.
bool undoRegion(Journal& journal, std::size_t index, const std::string& where) {
  const FileChange& change = journal.entries[index].change;
  InPlaceFile file = openForRegion(change.path, where);
  const RegionState state =
      regionState(change, readRegion(file, change.offset, change.after.size()));
  if (state == RegionState::changedElsewise) return false;
  if (state != RegionState::before) {
    recordState(journal, index, ChangeState::undoing);
    writeBytes(file, change.offset, change.before);
    const off_t regionEnd = change.offset + static_cast<off_t>(change.after.size());
    const off_t size = sizeOf(file);
    if (change.sizeBefore < regionEnd && size > change.sizeBefore && size <= regionEnd &&
        ftruncate(file.fd, change.sizeBefore) != 0)
      throwFileError(errno, file.path, where);
    syncData(file);
  }
  closeInPlace(file);
  return true;
}

bool finishRegion(Journal& journal, std::size_t index, const std::string& where) {
  const FileChange& change = journal.entries[index].change;
  InPlaceFile file = openForRegion(change.path, where);
  const RegionState state =
      regionState(change, readRegion(file, change.offset, change.after.size()));
  if (state == RegionState::changedElsewise) return false;
  if (state != RegionState::after) writeRegion(file, change.offset, change.after);
  closeInPlace(file);
  return true;
}

// The line is taken out again (or the start of it that a cut-short append left).
bool undoAppend(Journal& journal, std::size_t index, const std::string& where) {
  const FileChange& change = journal.entries[index].change;
  const std::string now = contentOf(change.path, where);
  const AppendedLine found = findAppendedLine(change, now);
  std::string content = now;
  if (found.position)
    content.erase(*found.position, change.after.size());
  else
    content.resize(now.size() - found.partLength);
  writeWholeAgain(journal, index, content, now, ChangeState::undoing, where);
  return true;
}

bool finishAppend(const Journal& journal, std::size_t index, const std::string& where) {
  const FileChange& change = journal.entries[index].change;
  const AppendedLine found = findAppendedLine(change, contentOf(change.path, where));
  if (!found.position) appendToFile(change.path, change.after.substr(found.partLength), where);
  return true;
}

bool undoChange(Journal& journal, std::size_t index, const std::string& where) {
  const JournalEntry& entry = journal.entries[index];
  switch (entry.change.kind) {
    case ChangeKind::whole: {
      const std::string now = contentOf(entry.change.path, where);
      const auto content = undoneContent(entry, now, replacedSince(entry));
      if (!content) return false;
      writeWholeAgain(journal, index, *content, now, ChangeState::undoing, where);
      return true;
    }
    case ChangeKind::region:
      return undoRegion(journal, index, where);
    case ChangeKind::append:
      return undoAppend(journal, index, where);
  }
  return false;
}

bool finishChange(Journal& journal, std::size_t index, const std::string& where) {
  const JournalEntry& entry = journal.entries[index];
  switch (entry.change.kind) {
    case ChangeKind::whole: {
      const std::string now = contentOf(entry.change.path, where);
      const auto content = finishedContent(entry, now, replacedSince(entry));
      if (!content) return false;
      writeWholeAgain(journal, index, *content, now, ChangeState::writingInPlace, where);
      return true;
    }
    case ChangeKind::region:
      return finishRegion(journal, index, where);
    case ChangeKind::append:
      return finishAppend(journal, index, where);
  }
  return false;
}

// Undoes, last first, every change that was begun. False when one could not be undone: its
// journal is then kept, so that the next start tries again.
bool undoBegunChanges(Journal& journal, const std::string& where) {
  const auto begun = [](const JournalEntry& entry) {
    return entry.state != ChangeState::untouched;
  };
  if (std::none_of(journal.entries.begin(), journal.entries.end(), begun)) return true;
  try {
    recordDirection(journal, Direction::undo);
  } catch (const FatalError&) {
    stopRecording(journal);  // the undo goes on by what the files hold
  }
  bool whole = true;
  for (std::size_t index = journal.entries.size(); index-- > 0;) {
    const ChangeState state = journal.entries[index].state;
    if (state == ChangeState::untouched || state == ChangeState::undone) continue;
    try {
      whole = undoChange(journal, index, where) && whole;
      recordState(journal, index, ChangeState::undone);
    } catch (const FatalError&) {
      whole = false;
    }
  }
  return whole;
}

// Whether the change, alone, is written whole or not at all.
bool atomicByItself(const FileChange& change, const WritePlan& plan) {
  return change.kind != ChangeKind::whole || plan.mode == WriteMode::replace;
}

std::string fileNames(const std::vector<std::string>& paths) {
  std::string names;
  for (const auto& path : paths) names += (names.empty() ? "" : ", ") + baseName(path);
  return names;
}

// A journal's files are taken by their names in the game directory it lies in, whatever
// directory text the program that wrote it used: so a journal that someone else put there can
// never make a recovery (perhaps run by root) write a file elsewhere.
void takeFilesOfGameDirectory(Journal& journal, const std::string& gameDirectory) {
  for (auto& entry : journal.entries)
    entry.change.path = gameDirectory + baseName(entry.change.path);
}

// One journal left by an interrupted save, carried on in its direction.
void recoverSave(Journal& journal, const std::string& gameDirectory) {
  constexpr const char* where = "recoverInterruptedSaves";
  takeFilesOfGameDirectory(journal, gameDirectory);
  std::vector<std::string> done;
  std::vector<std::string> leftAlone;
  const bool finishing = journal.direction == Direction::finish;
  const std::size_t count = journal.entries.size();
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t index = finishing ? step : count - 1 - step;
    const std::string& path = journal.entries[index].change.path;
    const bool carriedOn =
        finishing ? finishChange(journal, index, where) : undoChange(journal, index, where);
    (carriedOn ? done : leftAlone).push_back(path);
  }
  removeJournal(journal);
  std::string line = finishing ? "An interrupted save was finished" : "A failed save was undone";
  if (!done.empty()) line += ": " + fileNames(done);
  if (!leftAlone.empty()) line += "; changed since, left as is: " + fileNames(leftAlone);
  printWrapped(line + ".");
}

}  // namespace

FileChange wholeFileChange(const std::string& path, std::string bytes, const std::string& where) {
  FileChange change;
  change.kind = ChangeKind::whole;
  change.path = path;
  change.before = contentOf(path, where);
  change.after = std::move(bytes);
  return change;
}

FileChange regionChange(const std::string& path, off_t offset, std::size_t length,
                        const std::string& where) {
  FileChange change;
  change.kind = ChangeKind::region;
  change.path = path;
  change.offset = offset;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) throwFileError(errno, path, where);
  if (fd >= 0) {
    InPlaceFile file;
    file.path = path;
    file.where = where;
    file.fd = fd;
    change.sizeBefore = sizeOf(file);
    change.before = readRegion(file, offset, length);
  }
  return change;
}

FileChange appendChange(const std::string& path, std::string line, const std::string& where) {
  FileChange change;
  change.kind = ChangeKind::append;
  change.path = path;
  change.offset = static_cast<off_t>(contentOf(path, where).size());
  change.after = std::move(line);
  return change;
}

void saveChanges(const std::string& gameDirectory, const std::vector<FileChange>& changes,
                 const std::string& where) {
  if (changes.empty()) return;
  const FileWriteGuard writing;
  std::vector<WritePlan> plans;
  std::vector<JournalEntry> entries;
  for (const auto& change : changes) {
    plans.push_back(planWrite(change.path, FileRole::data, where));
    entries.push_back({change, plans.back().identity, ChangeState::untouched});
  }
  Journal journal;
  if (changes.size() == 1 && atomicByItself(changes.front(), plans.front()))
    journal.entries = std::move(entries);
  else
    journal = writeJournal(gameDirectory, std::move(entries));
  try {
    for (std::size_t index = 0; index < changes.size(); ++index)
      applyChange(journal, index, plans[index], where);
  } catch (const FatalError&) {
    if (undoBegunChanges(journal, where)) removeJournal(journal);
    throw;
  }
  removeJournal(journal);
}

bool recoverInterruptedSaves(const std::string& gameDirectory) {
  bool recovered = false;
  for (Journal& journal : unclaimedJournals(gameDirectory)) {
    const FileWriteGuard writing;
    if (journal.entries.empty()) {
      removeJournal(journal);  // cut short while it was written: no file was touched yet
    } else {
      recoverSave(journal, gameDirectory);
      recovered = true;
    }
  }
  return recovered;
}

void waitForTheRecoveryToBeRead() {
  printText("Press any key", stayOnLine);
  waitKey();
}

}  // namespace console
