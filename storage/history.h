// The change history of the game directory: one entry for each field (or monster) that a save
// of any tool changed, appended as part of the save's own transaction, so that a save and its
// entries last or go together. Kept bounded by rotation at a size, as log files are: the live
// file and a few older ones beside it.
//
// The history lies on shared ground like every file of the tools: reached without following a
// link, read with a bound on its size and on each line, and an entry that does not read back
// is passed over, never an error that stops a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_directory.h"
#include "save_journal.h"

namespace storage {

inline constexpr std::string_view historyFileName = ".ordwick-history";

// What every entry of one run shares.
struct HistoryRun {
  std::string run;   // the run's id: all entries of one save carry it
  std::string time;  // UTC, ISO 8601: "2026-12-25T14:02:11Z"
  std::string user;  // the name of the user who ran it
  long uid = 0;
  std::string program;  // "ordedit", "ordmon"
  std::string how;      // screen, set, import, restore, undo
  bool operator==(const HistoryRun&) const = default;
};

// One changed field of a player, or one changed monster of a level. Values are as export
// writes them (UTF-8); a monster that one side lacks (added, or removed) has no value there.
struct HistoryEntry {
  std::string id;
  HistoryRun run;
  long record = 0;  // ordedit: the record's number
  int level = 0;    // ordmon: the level
  int number = 0;   // ordmon: the monster's number in it
  std::string aliasBefore;
  std::string aliasAfter;
  std::string bbsName;  // ordedit: the name-list line's name, for a change of the alias
  std::string field;    // ordedit: the export column; ordmon: "name"
  std::optional<std::string> oldValue;
  std::optional<std::string> newValue;
  bool operator==(const HistoryEntry&) const = default;
};

// A run of this process, with a fresh id, now, this user, `program` and `how`.
HistoryRun historyRunNow(std::string_view program, std::string_view how);
// A fresh id for each entry: 16 hex digits. The log shows the first shownIdLength of them, and
// any prefix of that length or more names an entry as long as only one entry has it.
std::string newHistoryId();
inline constexpr std::size_t shownIdLength = 8;

// The bytes the entries are appended as: one JSON object a line.
std::string historyText(const std::vector<HistoryEntry>& entries);
// The entry of one line, or none when it does not read back as one.
std::optional<HistoryEntry> historyEntryOf(std::string_view line);

// The entries of the changes that a save made to a program's files, as the program names them:
// a restore, which storage makes for either program, asks the program for them.
using EntriesOfChanges = std::vector<HistoryEntry> (*)(const HistoryRun& run,
                                                       const std::vector<FileChange>& changes);

// The most entries one save logs. A save that changes more (an import or a restore of a large
// game far from its files) logs its first ones: the generation that it keeps of the files before
// it holds the rest. Makers of entries for many records stop there too.
inline constexpr std::size_t mostEntriesPerSave = 10000;

// Adds to the changes of a save the append of its entries to the live history, so that both
// are one transaction (at most mostEntriesPerSave of them); nothing for no entries. Under the lock:
// the history is rotated first (rotateHistory).
void addHistory(const GameDirectory& game, const std::vector<HistoryEntry>& entries,
                std::vector<FileChange>& changes, const std::string& where);
// Rotates the live history once it has grown past its size, under the lock: the oldest kept
// file goes, each other takes the next number.
void rotateHistory(const GameDirectory& game, const std::string& where);

// Every entry the history holds, oldest first, the rotated files included; lines that do not
// read back are counted in `unreadable`.
struct HistoryRead {
  std::vector<HistoryEntry> entries;
  std::size_t unreadable = 0;
};
HistoryRead readHistory(const GameDirectory& game);

}  // namespace storage
