// The journal of a save: the changes it makes to the files of the game directory, written and
// synced before any of them, so that the next start of either program can finish (or, after a
// failure, undo) a save that was interrupted. It lives in the game directory as
// ".ordwick-journal." and six characters, locked while its save runs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "write_plan.h"

namespace console {

enum class ChangeKind : char { whole = 'W', append = 'A', region = 'R' };

// One file's part of a save.
//   whole:  the file's new content `after`, made from its content `before`; whatever another
//           writer appends past `before` meanwhile is kept after it.
//   append: the line `after` added at the end of a file that was `offset` bytes long.
//   region: the bytes `after` put at `offset` where `before` was, in a file `sizeBefore` long.
struct FileChange {
  ChangeKind kind = ChangeKind::whole;
  std::string path;  // as the program names it (a data file's link is followed)
  std::string before;
  std::string after;
  off_t offset = 0;
  off_t sizeBefore = 0;
  // whole: lines another writer appends to the old file just after it was replaced are
  // added to the new one (the game appends players to namelist.dat).
  bool carriesLateLines = false;
};

enum class Direction : char { finish = 'F', undo = 'U' };

// How far a change has gone, as the journal records it.
enum class ChangeState : char {
  untouched = '0',
  writingInPlace = 'I',  // an in-place write has begun
  done = 'D',            // written and synced
  undoing = 'u',         // an undo write has begun
  undone = 'x',
};

struct JournalEntry {
  FileChange change;
  FileIdentity identity;  // the file the change was planned on (a replacement changes it)
  ChangeState state = ChangeState::untouched;
};

// A journal in memory; `fd` is -1 for a save that needs none (one change that is atomic by
// itself), whose states are then kept in memory only.
struct Journal {
  std::string path;
  int fd = -1;
  Direction direction = Direction::finish;
  std::vector<JournalEntry> entries;
  bool recording = true;  // false: states are kept in memory only (see stopRecording)
  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&& other) noexcept;
  ~Journal();
};

// Writes, syncs and locks a new journal in the game directory. Throws FatalError.
Journal writeJournal(const std::string& gameDirectory, std::vector<JournalEntry> entries);
// Records a change's state, or the direction, in the journal and syncs it.
void recordState(Journal& journal, std::size_t index, ChangeState state);
void recordDirection(Journal& journal, Direction direction);
// After the journal itself could not be written: states are kept in memory only from now on,
// and the journal stays locked until it is removed.
void stopRecording(Journal& journal);
// Removes the journal: the save is complete.
void removeJournal(Journal& journal);

// The journals of the game directory that no running save holds, each opened and locked;
// one that is not whole (its writing was interrupted, so no file was touched yet) comes back
// with no entries.
std::vector<Journal> unclaimedJournals(const std::string& gameDirectory);

}  // namespace console
