// The journal of a save: the changes it makes to one program's files in the game directory,
// written and synced before any of them, so that the next run can finish (or, after a failure,
// undo) a save that was interrupted. It lives in the game directory as ".ordwick-journal." and
// six characters (after the game directory's file-name start, as every file there), and is
// written, read and removed only under the game directory's lock.
//
// A journal comes from shared ground: another user may have put it there. It is read with a
// bound on its size, and taken only when it is whole and names nothing but its program's own
// files, each once (but a file's records, several regions none over another); anything else is
// refused by name, and no file is touched.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_descriptor.h"
#include "game_directory.h"
#include "write_plan.h"

namespace storage {

enum class ChangeKind : char { whole = 'W', append = 'A', region = 'R' };

// One file's part of a save.
//   whole:  the file's new content `after`, made from its content `before`; whatever another
//           writer appends past `before` meanwhile is kept after it.
//   append: the line `after` added at the end of a file that was `offset` bytes long.
//   region: the bytes `after` put at `offset` where `before` was, in a file `sizeBefore` long.
struct FileChange {
  ChangeKind kind = ChangeKind::whole;
  std::string name;  // the file's name in the game directory ("players.dat")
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

// A journal in memory; without a file for a save that needs none (one whole file replaced by
// a rename), whose states are then kept in memory only.
struct Journal {
  std::string shown;  // the journal's path, as messages name it
  std::string name;   // its entry in the game directory
  base::FileDescriptor file;
  int directory = -1;   // the game directory's handle
  off_t stateLine = 0;  // where the direction and the states are written
  Direction direction = Direction::finish;
  std::vector<JournalEntry> entries;
  bool recording = true;  // false: states are kept in memory only (see stopRecording)
};

// Writes and syncs a new journal of `program` in the game directory. Throws base::FatalError.
Journal writeJournal(const GameDirectory& game, const ProgramFiles& program,
                     std::vector<JournalEntry> entries);
// Records a change's state, or the direction, in the journal and syncs it.
void recordState(Journal& journal, std::size_t index, ChangeState state);
void recordDirection(Journal& journal, Direction direction);
// After the journal itself could not be written: states are kept in memory only from now on.
void stopRecording(Journal& journal);
// Removes the journal: the save is complete.
void removeJournal(Journal& journal);

// The text of a journal (for the reader's tests and fuzzing): `program`'s entries.
std::string journalText(std::string_view program, const Journal& journal);
// Reads a journal's text: its direction and entries, or the reason it is refused.
struct ParsedJournal {
  std::optional<std::string> refusal;  // none: taken
  bool othersJournal = false;          // whole, but another program's: left to it
};
ParsedJournal parseJournal(std::string_view text, const ProgramFiles& program, Journal& journal);

// The journals of `program` that an interrupted save left in the game directory, each open
// for recording, and the drafts an interrupted journal write left removed. `sizeBound` is the
// most bytes a journal of the program's files can hold. Throws base::FatalError naming a journal
// that is refused, and what to do.
std::vector<Journal> leftJournals(const GameDirectory& game, const ProgramFiles& program,
                                  std::uintmax_t sizeBound);
// Moves every journal of the game directory that would be refused aside, under a name no run
// takes up again; gives the names it was moved to. Throws base::FatalError.
std::vector<std::string> discardRefusedJournals(const GameDirectory& game,
                                                const ProgramFiles& program,
                                                std::uintmax_t sizeBound);

}  // namespace storage
