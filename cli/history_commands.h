// The log and undo subcommands' shared part: the change history's entries of the program, as
// the arguments name them, and a line of the log. Each program says what its entries are about
// (a player's record, a level) and how an undo puts them back.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "history.h"
#include "report_output.h"
#include "save_changes.h"
#include "start_backups.h"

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

// The exit status of an undo that left a conflict.
inline constexpr int undoConflictStatus = 1;

// The course of an undo that both programs share. The entries the IDs name are grouped by what
// they are about (`placeOf`: a record, a level), and an `Undo` of each group takes its entries,
// newest first, on what the file holds now; then, unless --dry-run, a generation of the files
// before (`backUp`) and each group's save, all under one lock; the values put back go to
// standard output. An Undo is made from (run, place) and has take(entry), conflicts(), changes(),
// lines() and save(lock, history), which gives false when the save was refused.
// The lines of the values an undo put back (or, with --dry-run, would), on standard output.
void writeUndone(const SubcommandRun& run, const std::vector<std::string>& lines);

// Each group's save after a generation of the files before; false when one was refused.
template <typename Undo>
bool saveUndos(const SubcommandRun& run, const storage::GameLock& lock, std::vector<Undo>& undos,
               storage::SaveBackups (*backUp)(const storage::GameLock&, storage::GenerationKind)) {
  storage::SaveBackups backups = run.backUpBeforeSave(lock, backUp, storage::GenerationKind::undo);
  const storage::HistoryRun history = run.history();
  bool saved = true;
  for (Undo& undo : undos)
    if (undo.changes()) saved = undo.save(lock, history) && saved;
  if (!saved) return false;
  if (const auto line = backups.keep(run.choice.kept())) run.note(*line);
  return true;
}

template <typename Undo>
int runUndoOf(const SubcommandRun& run, long (*placeOf)(const storage::HistoryEntry&),
              storage::SaveBackups (*backUp)(const storage::GameLock&, storage::GenerationKind)) {
  std::map<long, std::vector<storage::HistoryEntry>> places;
  for (storage::HistoryEntry& entry : entriesNamed(run))
    places[placeOf(entry)].push_back(std::move(entry));
  const storage::LockedGame locked = run.lockForSave();
  std::vector<Undo> undos;
  int conflicts = 0;
  std::vector<std::string> lines;
  for (const auto& [place, entries] : places) {
    Undo& undo = undos.emplace_back(run, place);
    for (const storage::HistoryEntry& entry : entries) undo.take(entry);
    conflicts += undo.conflicts();
    lines.insert(lines.end(), undo.lines().begin(), undo.lines().end());
  }
  if (!lines.empty() && !run.choice.dryRun && !saveUndos(run, locked.lock, undos, backUp))
    return subcommandErrorStatus;
  writeUndone(run, lines);
  return conflicts > 0 ? undoConflictStatus : 0;
}

// A text of the history as a terminal may show it: in double quotes, a control character as
// \xNN, so that no line of a hostile history can steer the terminal.
std::string shownText(std::string_view utf8);

// The same without the quotes, for the names and words of an entry (a user, how).
std::string unquoted(std::string_view utf8);

// The time of an entry as the log shows it: "2026-12-25 14:02".
std::string shownTime(std::string_view time);

}  // namespace cli
