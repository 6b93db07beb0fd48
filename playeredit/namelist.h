// namelist.dat: one line per active player, bbsName + " ~" + alias, each ended by CR LF. The
// list as a value, and the save's changes to the file worked out from it; nothing is printed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game_directory.h"
#include "save_journal.h"

namespace ordedit {

// One line of namelist.dat.
struct NameEntry {
  std::string bbsName;
  std::string alias;
  bool operator==(const NameEntry&) const = default;
};

// The name list in memory: entries 1 to nameCount() are entries[0 .. size-1]. The list holds
// every line of the file, more than 50 included, so that no rewrite ever drops one.
struct NameList {
  std::vector<NameEntry> entries;
  std::string loadedBytes;  // the file as it was read, to notice the game changing it
  int nameCount() const { return static_cast<int>(entries.size()); }
};

NameList loadNameList(const storage::GameDirectory& game);  // throws FatalError

// The entry (from 1) whose alias opens the same record as `alias` (CP437), or 0.
int nameEntryOf(const NameList& list, const std::string& alias);

// A rename or removal of one entry, worked out on namelist.dat as it is now. When the game
// changed the file since `list` was loaded, the file's fresh content takes the list's place
// and the entry is looked for there by its names (at its old place first), so that no line the
// game added is lost. The change is the file's new content: the entries of the list, with what
// the game appended to the file since it was read kept after them (also what it appends while
// the file is being replaced).
struct NameListEdit {
  std::optional<storage::FileChange> change;  // none: the entry is not in the file
  std::optional<NameEntry> gone;  // the entry, when the game has taken it out of the file
};
// Entry `entryNumber` of `list` given the alias `alias`, in `list` and in the change.
NameListEdit renamedEntry(const storage::GameDirectory& game, NameList& list, int entryNumber,
                          const std::string& alias);
// Entry `entryNumber` taken out of `list`: the last entry takes its place.
NameListEdit removedEntry(const storage::GameDirectory& game, NameList& list, int entryNumber);
// Once the save has written the change, the list is what the file holds.
void noteNameListWritten(NameList& list);

// Adds one line at the end of the file with a single append (reactivating a player).
storage::FileChange nameLineChange(const storage::GameDirectory& game, const NameEntry& entry);

}  // namespace ordedit
