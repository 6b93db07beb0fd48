// The log and undo subcommands' shared part: the change history's entries of the program, as
// the arguments name them, and a line of the log. Each program says what its entries are about
// (a player's record, a level) and how an undo puts them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "history.h"

namespace cli {

// What a program's log shows of its entries.
struct HistoryLog {
  std::string_view argument;  // what log's one argument names: ALIAS, LEVEL
  // Whether an entry is about the player or level that the argument names; throws FatalError
  // for an argument that names none.
  bool (*isAbout)(const storage::HistoryEntry& entry, std::string_view argument);
  // What an entry changed, after the id, time, user and how: Johnny kills "12" -> "20".
  std::string (*changeText)(const storage::HistoryEntry& entry);
};

// ordedit log [ALIAS], ordmon log [LEVEL]: the program's entries, newest last, from --since on,
// one line each (or the entries' JSON lines). An entry that does not read back is passed over,
// and standard error says how many were.
int runLog(const SubcommandRun& run, const HistoryLog& log);

// The entries that the undo's IDs name, of this program, newest first: each ID the start (at
// least 4 digits) of one entry's id; with --run, every entry of the run that made it. Throws
// FatalError for an ID that names none, or more than one.
std::vector<storage::HistoryEntry> entriesNamed(const SubcommandRun& run);

// A text of the history as a terminal may show it: in double quotes, a control character as
// \xNN, so that no line of a hostile history can steer the terminal.
std::string shownText(std::string_view utf8);

// The same without the quotes, for the names and words of an entry (a user, how).
std::string unquoted(std::string_view utf8);

// The time of an entry as the log shows it: "2026-12-25 14:02".
std::string shownTime(std::string_view time);

}  // namespace cli
