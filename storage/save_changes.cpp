#include "save_changes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "backup_generations.h"
#include "change_rules.h"
#include "files.h"
#include "late_lines.h"
#include "replace.h"
#include "write_guard.h"
#include "write_plan.h"

namespace storage {

namespace {

// The directories that a save's replacements renamed a file in, each synced once after the
// last rename and before the journal goes: until then the next run finishes or undoes a rename
// that a power cut took back, so one sync of a directory serves every rename in it.
class RenamedIn {
 public:
  void add(Replacement& replacement) {
    struct stat info {};
    if (fstat(replacement.directory.get(), &info) != 0)
      base::throwFileError(errno, replacement.shown, replacement.where);
    const FileIdentity identity{info.st_dev, info.st_ino};
    if (std::find(identities_.begin(), identities_.end(), identity) != identities_.end()) return;
    identities_.push_back(identity);
    directories_.push_back(std::move(replacement.directory));
    shown_.push_back(replacement.shown);
  }
  // Throws base::FatalError; the directories not synced yet stay, for the undo's sync.
  void sync(const std::string& where) {
    while (!directories_.empty()) {
      syncDirectory(directories_.back().get(), shown_.back(), where);
      directories_.pop_back();
      shown_.pop_back();
      identities_.pop_back();
    }
  }

 private:
  std::vector<base::FileDescriptor> directories_;
  std::vector<std::string> shown_;  // a file renamed there, as messages name it
  std::vector<FileIdentity> identities_;
};

// One save (or recovery) under way: the game directory, the journal of its changes, the
// directories its renames wait to be synced in, and the operation named in its errors.
struct Save {
  const GameDirectory& game;
  Journal& journal;
  const std::string& where;
  RenamedIn& renamed;

  const FileChange& change(std::size_t index) const { return journal.entries[index].change; }
  std::string shown(std::size_t index) const { return game.path(change(index).name); }
};

// The file's content, empty when it is missing.
std::string contentOf(const GameDirectory& game, std::string_view name, const std::string& where) {
  OpenOldFile file;
  openOldFile(file, game, name, where);
  return std::move(file.bytes);
}

// A file just made lasts, mode and name, before anything is written to it.
void syncMadeFile(const FilePlace& place, int fd, const std::string& shown,
                  const std::string& where) {
  if (fsync(fd) != 0) base::throwFileError(errno, shown, where);
  syncDirectory(place.directory.get(), shown, where);
}

// The data file opened for a region's write, made when it is missing.
InPlaceFile openForRegion(const GameDirectory& game, std::string_view name,
                          const std::string& where) {
  const FilePlace place = locateDataFile(game, name, where);
  InPlaceFile file;
  file.path = game.path(name);
  file.where = where;
  file.file = openAt(place, O_RDWR | O_CREAT, where);
  if (!place.status) syncMadeFile(place, file.fd(), file.path, where);
  return file;
}

off_t sizeOf(const InPlaceFile& file) {
  struct stat info {};
  if (fstat(file.fd(), &info) != 0) base::throwFileError(errno, file.path, file.where);
  return info.st_size;
}

std::string readRegion(const InPlaceFile& file, off_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(file.fd(), bytes.data() + got, length - got, offset + off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) base::throwFileError(errno, file.path, file.where);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// A change's state is written to the journal (and synced) only where the next run reads it:
// before a file is cut and rewritten in place, whose bytes alone cannot tell a write under
// way from a file that holds something else. Every other state is kept in memory, for this
// run's own undo: the next run tells a replaced file by its identity, a record and an
// appended line by their bytes.
void keepState(const Save& save, std::size_t index, ChangeState state) {
  save.journal.entries[index].state = state;
}

// The data (and the size, which a region past the end changes) made durable.
void syncData(const InPlaceFile& file) {
  if (fdatasync(file.fd()) != 0) base::throwFileError(errno, file.path, file.where);
}

// Writes all of `bytes` at `offset`; a short write is continued.
void writeBytes(const InPlaceFile& file, off_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(file.fd(), bytes.data() + done, bytes.size() - done,
                             offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) base::throwFileError(errno, file.path, file.where);
    if (n == 0) base::throwFileError(ENOSPC, file.path, file.where);
    done += static_cast<std::size_t>(n);
  }
}

void writeRegion(const InPlaceFile& file, off_t offset, std::string_view bytes) {
  writeBytes(file, offset, bytes);
  syncData(file);
}

// Appends `bytes` with one write to a file opened for appending (made when missing). A failed
// append takes its bytes off again, so that the file is as it was; only
// when nothing else was appended around them, so that a line another writer added is never cut.
void appendToDataFile(const GameDirectory& game, std::string_view name, std::string_view bytes,
                      const std::string& where) {
  const std::string shown = game.path(name);
  const FilePlace place = locateDataFile(game, name, where);
  const base::FileDescriptor file = openAt(place, O_WRONLY | O_APPEND | O_CREAT, where);
  if (!place.status) syncMadeFile(place, file.get(), shown, where);
  struct stat before {};
  if (fstat(file.get(), &before) != 0) base::throwFileError(errno, shown, where);
  std::size_t written = 0;
  try {
    writeAll(file.get(), bytes, shown, where, &written);
    if (fdatasync(file.get()) != 0) base::throwFileError(errno, shown, where);
  } catch (...) {
    struct stat after {};
    if (written > 0 && fstat(file.get(), &after) == 0 &&
        after.st_size == before.st_size + static_cast<off_t>(written))
      (void)!ftruncate(file.get(), before.st_size);  // best effort: the first error is reported
    throw;
  }
}

bool replacedSince(const Save& save, std::size_t index) {
  const FilePlace place = locateDataFile(save.game, save.change(index).name, save.where);
  return identityAt(place) != save.journal.entries[index].identity;
}

WritePlan planDataWrite(const GameDirectory& game, std::string_view name,
                        const std::string& where) {
  return planWrite(locateDataFile(game, name, where), FileRole::data, where);
}

// Gives change `index` the whole content `bytes` as `plan` says: a new file renamed over it
// (the directory synced with the save's other renames), or the old file rewritten in place, its
// journal state set to `writing` first. Lines another writer adds to `old` just after the rename
// are appended to the new file.
void writeWhole(const Save& save, std::size_t index, const WritePlan& plan, std::string_view bytes,
                ChangeState writing, OpenOldFile* old = nullptr) {
  if (plan.mode == WriteMode::inPlace) {
    InPlaceFile file = openInPlace(plan, FileRole::data, save.where);
    recordState(save.journal, index, writing);
    rewriteInPlace(file, bytes);
    closeInPlace(file);
    return;
  }
  Replacement replacement = beginReplacement(plan, save.where);
  writeReplacement(replacement, bytes);
  // From the rename on the file holds the new content: a failure after it is undone from there.
  keepState(save, index, writing);
  commitReplacement(replacement, RenameSync::byCaller);
  save.renamed.add(replacement);
  if (old && old->fd >= 0) {
    const std::string late = readUntilQuiet(*old);
    if (!late.empty()) appendToDataFile(save.game, save.change(index).name, late, save.where);
  }
}

// Gives a whole change's file `content` unless it holds that already.
void writeWholeAgain(const Save& save, std::size_t index, const std::string& content,
                     const std::string& now, ChangeState writing) {
  if (content == now) return;
  writeWhole(save, index, planDataWrite(save.game, save.change(index).name, save.where), content,
             writing);
}

// Whether change `index` is a region that another region of the same file follows (the records
// of an import): the data sync after the last of them makes them all last, before the journal
// can go.
bool syncedWithTheNext(const Save& save, std::size_t index) {
  const std::vector<JournalEntry>& entries = save.journal.entries;
  return save.change(index).kind == ChangeKind::region && index + 1 < entries.size() &&
         entries[index + 1].change.kind == ChangeKind::region &&
         entries[index + 1].change.name == save.change(index).name;
}

// The save's own step for change `index`: what another writer appended past the content the
// change was planned on is kept after the new content.
void applyChange(const Save& save, std::size_t index, const WritePlan& plan) {
  const FileChange& change = save.change(index);
  switch (change.kind) {
    case ChangeKind::whole: {
      OpenOldFile old;
      openOldFile(old, save.game, change.name, save.where);
      std::string content = change.after;
      if (old.bytes.starts_with(change.before)) content += old.bytes.substr(change.before.size());
      writeWhole(save, index, plan, content, ChangeState::writingInPlace,
                 change.carriesLateLines ? &old : nullptr);
      break;
    }
    case ChangeKind::region: {
      InPlaceFile file = openForRegion(save.game, change.name, save.where);
      keepState(save, index, ChangeState::writingInPlace);
      if (syncedWithTheNext(save, index))
        writeBytes(file, change.offset, change.after);
      else
        writeRegion(file, change.offset, change.after);
      closeInPlace(file);
      break;
    }
    case ChangeKind::append:
      keepState(save, index, ChangeState::writingInPlace);
      appendToDataFile(save.game, change.name, change.after, save.where);
      break;
  }
  keepState(save, index, ChangeState::done);
}

// Puts a region's old bytes back, and cuts a file that the region lengthened back to its old
// size, unless another writer has added to it past the region since. False when the region
// holds neither the old nor the new bytes.
bool undoRegion(const Save& save, std::size_t index) {
  const FileChange& change = save.change(index);
  InPlaceFile file = openForRegion(save.game, change.name, save.where);
  const RegionState state =
      regionState(change, readRegion(file, change.offset, change.after.size()));
  if (state == RegionState::changedElsewise) return false;
  if (state != RegionState::before) {
    keepState(save, index, ChangeState::undoing);
    writeBytes(file, change.offset, change.before);
    const off_t regionEnd = change.offset + static_cast<off_t>(change.after.size());
    const off_t size = sizeOf(file);
    if (change.sizeBefore < regionEnd && size > change.sizeBefore && size <= regionEnd &&
        ftruncate(file.fd(), change.sizeBefore) != 0)
      base::throwFileError(errno, file.path, save.where);
    syncData(file);
  }
  closeInPlace(file);
  return true;
}

bool finishRegion(const Save& save, std::size_t index) {
  const FileChange& change = save.change(index);
  InPlaceFile file = openForRegion(save.game, change.name, save.where);
  const RegionState state =
      regionState(change, readRegion(file, change.offset, change.after.size()));
  if (state == RegionState::changedElsewise) return false;
  if (state != RegionState::after) writeRegion(file, change.offset, change.after);
  closeInPlace(file);
  return true;
}

// The line is taken out again (or the start of it that a cut-short append left).
bool undoAppend(const Save& save, std::size_t index) {
  const FileChange& change = save.change(index);
  const std::string now = contentOf(save.game, change.name, save.where);
  const AppendedLine found = findAppendedLine(change, now);
  std::string content = now;
  if (found.position)
    content.erase(*found.position, change.after.size());
  else
    content.resize(now.size() - found.partLength);
  writeWholeAgain(save, index, content, now, ChangeState::undoing);
  return true;
}

bool finishAppend(const Save& save, std::size_t index) {
  const FileChange& change = save.change(index);
  const AppendedLine found =
      findAppendedLine(change, contentOf(save.game, change.name, save.where));
  if (!found.position)
    appendToDataFile(save.game, change.name, change.after.substr(found.partLength), save.where);
  return true;
}

bool undoChange(const Save& save, std::size_t index) {
  const JournalEntry& entry = save.journal.entries[index];
  switch (entry.change.kind) {
    case ChangeKind::whole: {
      const std::string now = contentOf(save.game, entry.change.name, save.where);
      const auto content = undoneContent(entry, now, replacedSince(save, index));
      if (!content) return false;
      writeWholeAgain(save, index, *content, now, ChangeState::undoing);
      return true;
    }
    case ChangeKind::region:
      return undoRegion(save, index);
    case ChangeKind::append:
      return undoAppend(save, index);
  }
  return false;
}

bool finishChange(const Save& save, std::size_t index) {
  const JournalEntry& entry = save.journal.entries[index];
  switch (entry.change.kind) {
    case ChangeKind::whole: {
      const std::string now = contentOf(save.game, entry.change.name, save.where);
      const auto content = finishedContent(entry, now, replacedSince(save, index));
      if (!content) return false;
      writeWholeAgain(save, index, *content, now, ChangeState::writingInPlace);
      return true;
    }
    case ChangeKind::region:
      return finishRegion(save, index);
    case ChangeKind::append:
      return finishAppend(save, index);
  }
  return false;
}

// Undoes, last first, every change that was begun, and syncs the directories renamed in. False
// when one could not be undone: its journal is then kept, so that the next run tries again.
bool undoBegunChanges(const Save& save) {
  Journal& journal = save.journal;
  const auto begun = [](const JournalEntry& entry) {
    return entry.state != ChangeState::untouched;
  };
  if (std::none_of(journal.entries.begin(), journal.entries.end(), begun)) return true;
  try {
    recordDirection(journal, Direction::undo);
  } catch (const base::FatalError&) {
    stopRecording(journal);  // the undo goes on by what the files hold
  }
  bool whole = true;
  for (std::size_t index = journal.entries.size(); index-- > 0;) {
    const ChangeState state = journal.entries[index].state;
    if (state == ChangeState::untouched || state == ChangeState::undone) continue;
    try {
      whole = undoChange(save, index) && whole;
      keepState(save, index, ChangeState::undone);
    } catch (const base::FatalError&) {
      whole = false;
    }
  }
  try {
    save.renamed.sync(save.where);
  } catch (const base::FatalError&) {
    whole = false;
  }
  return whole;
}

// A whole file replaced by a rename is written whole or not at all by itself; every other
// change is journalled, an overwrite of a record too, so that a write that a power cut tore is
// put right by the next run.
bool atomicByItself(const FileChange& change, const WritePlan& plan) {
  return change.kind == ChangeKind::whole && plan.mode == WriteMode::replace;
}

std::string fileNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// One journal left by an interrupted save, carried on in its direction; gives the line that
// says what was done.
std::string recoverSave(const GameDirectory& game, Journal& journal) {
  const std::string where = "recoverInterruptedSaves";
  RenamedIn renamed;
  const Save save{game, journal, where, renamed};
  std::vector<std::string> done;
  std::vector<std::string> leftAlone;
  const bool finishing = journal.direction == Direction::finish;
  const std::size_t count = journal.entries.size();
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t index = finishing ? step : count - 1 - step;
    const bool carriedOn = finishing ? finishChange(save, index) : undoChange(save, index);
    (carriedOn ? done : leftAlone).push_back(journal.entries[index].change.name);
  }
  renamed.sync(where);
  removeJournal(journal);
  std::string line = finishing ? "An interrupted save was finished" : "A failed save was undone";
  if (!done.empty()) line += ": " + fileNames(done);
  if (!leftAlone.empty()) line += "; changed since, left as is: " + fileNames(leftAlone);
  return line + ".";
}

std::uintmax_t sizeNow(const GameDirectory& game, std::string_view name) {
  try {
    const FilePlace place = locateDataFile(game, name, "journalSizeBound");
    return place.status ? static_cast<std::uintmax_t>(place.status->st_size) : 0;
  } catch (const base::FatalError&) {
    return 0;  // a file that cannot be reached gives a journal no room
  }
}

}  // namespace

FileChange wholeFileChange(const GameDirectory& game, std::string_view name, std::string bytes,
                           const std::string& where) {
  FileChange change;
  change.kind = ChangeKind::whole;
  change.name = name;
  change.before = contentOf(game, name, where);
  change.after = std::move(bytes);
  return change;
}

FileChange regionChange(const GameDirectory& game, std::string_view name, off_t offset,
                        std::size_t length, const std::string& where) {
  FileChange change;
  change.kind = ChangeKind::region;
  change.name = name;
  change.offset = offset;
  const FilePlace place = locateDataFile(game, name, where);
  if (place.status) {
    InPlaceFile file;
    file.path = game.path(name);
    file.where = where;
    file.file = openAt(place, O_RDONLY, where);
    change.sizeBefore = sizeOf(file);
    change.before = readRegion(file, offset, length);
  }
  return change;
}

FileChange appendChange(const GameDirectory& game, std::string_view name, std::string line,
                        const std::string& where) {
  FileChange change;
  change.kind = ChangeKind::append;
  change.name = name;
  change.offset = static_cast<off_t>(contentOf(game, name, where).size());
  change.after = std::move(line);
  return change;
}

LockedGame lockForSaving(const GameDirectory& game, const ProgramFiles& program) {
  LockedGame locked{GameLock(game, program), {}};
  locked.recovered = recoverInterruptedSaves(locked.lock);
  return locked;
}

void saveChanges(const GameLock& lock, const std::vector<FileChange>& changes,
                 const std::string& where) {
  if (changes.empty()) return;
  const GameDirectory& game = lock.game();
  const FileWriteGuard writing;
  std::vector<WritePlan> plans;
  std::vector<JournalEntry> entries;
  for (const auto& change : changes) {
    plans.push_back(planDataWrite(game, change.name, where));
    entries.push_back({change, plans.back().identity, ChangeState::untouched});
  }
  Journal journal;
  if (changes.size() == 1 && atomicByItself(changes.front(), plans.front()))
    journal.entries = std::move(entries);
  else
    journal = writeJournal(game, lock.program(), std::move(entries));
  RenamedIn renamed;
  const Save save{game, journal, where, renamed};
  try {
    for (std::size_t index = 0; index < changes.size(); ++index)
      applyChange(save, index, plans[index]);
    renamed.sync(where);
  } catch (const base::FatalError&) {
    if (undoBegunChanges(save)) removeJournal(journal);
    throw;
  }
  removeJournal(journal);
}

std::vector<std::string> recoverInterruptedSaves(const GameLock& lock) {
  const GameDirectory& game = lock.game();
  if (!game.opened() && !lock.held()) return {};  // a start's steps report the directory
  std::vector<Journal> journals =
      leftJournals(game, lock.program(), journalSizeBound(game, lock.program()));
  if (!journals.empty() && !lock.exclusive())
    throw base::FatalError(
        journals.front().shown +
            " holds an interrupted save that this user may not finish; nothing was "
            "read: have a user who may write the game's files run \"" +
            std::string(lock.program().program) + " recover\"",
        base::locationOf("recoverInterruptedSaves", journals.front().shown));
  std::vector<std::string> lines;
  for (Journal& journal : journals) {
    const FileWriteGuard writing;
    lines.push_back(recoverSave(game, journal));
  }
  return lines;
}

std::vector<std::string> recoverBeforeReading(const GameDirectory& game,
                                              const ProgramFiles& program) {
  const GameLock lock(game, program, LockFor::reading);
  return recoverInterruptedSaves(lock);
}

LockedGame lockForStart(const GameDirectory& game, const ProgramFiles& program) {
  LockedGame locked{GameLock(game, program, LockFor::starting), {}};
  locked.recovered = recoverInterruptedSaves(locked.lock);
  return locked;
}

std::uintmax_t journalSizeBound(const GameDirectory& game, const ProgramFiles& program) {
  constexpr std::uintmax_t roomForLines = std::uintmax_t{1} << 20;
  std::vector<Generation> generations;
  try {
    generations = listGenerations(game, program);
  } catch (const base::FatalError&) {
    // generations that cannot be listed give a journal no room
  }
  std::uintmax_t held = 0;
  for (const std::string_view name : program.files) {
    std::uintmax_t largestCopy = 0;
    for (const Generation& generation : generations)
      for (const GenerationFile& file : generation.files)
        if (file.name == name) largestCopy = std::max(largestCopy, file.size);
    held += sizeNow(game, name) + largestCopy;
  }
  return roomForLines + 2 * held;
}

}  // namespace storage
