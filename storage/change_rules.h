// What one change of a save wants a file to hold, worked out from what the file holds now: the
// same rules serve the save itself, the undo after a failure and the replay of a journal at the
// next start, so that each may run again after a kill and end the same. Each keeps what another
// writer (the game) appended meanwhile, and leaves alone a file that has changed in a way the
// change cannot account for (nothing is then given).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "save_journal.h"

namespace storage {

// A whole change: the content that finishes it, or that undoes it. `replaced` tells that the
// file at the name is no longer the one the change was planned on (a rename put it there).
std::optional<std::string> finishedContent(const JournalEntry& entry, const std::string& now,
                                           bool replaced);
std::optional<std::string> undoneContent(const JournalEntry& entry, const std::string& now,
                                         bool replaced);

// A region change: whether the bytes there now are the old ones, the new ones, or the new ones
// written part of the way over the old ones.
enum class RegionState { before, after, partlyWritten, changedElsewise };
RegionState regionState(const FileChange& change, std::string_view now);

// An append change: where the line stands in the file at a line start after the old end, or
// how much of its start ends the file (an append cut short).
struct AppendedLine {
  std::optional<std::size_t> position;  // of the whole line
  std::size_t partLength = 0;           // of its start at the end of the file
};
AppendedLine findAppendedLine(const FileChange& change, std::string_view now);

}  // namespace storage
