/*
 * Lists the program's entries of the change history, and picks those that an undo is to put back.
 * Both tasks read the whole history first and pass over the entries of other programs. The log
 * line's id, time, user and how go through shownText, or a function built on it, on their way to
 * the terminal, while changeText's result is put in as it comes.
 */
#include "history_commands.h"

#include <algorithm>
#include <unordered_set>

#include "fatal_error.h"
#include "report_output.h"

namespace cli {

namespace {

constexpr std::size_t shortestId = 4;

bool ofProgram(const SubcommandRun& run, const storage::HistoryEntry& entry) {
  return entry.run.program == run.files.program;
}

std::string logLine(const storage::HistoryEntry& entry, const HistoryLog& log) {
  std::string line = shownText(entry.id.substr(0, storage::shownIdLength));
  line.erase(0, 1);  // ids are hex digits: shown without the quotes
  line.pop_back();
  line += " " + shownTime(entry.run.time) + " " + unquoted(entry.run.user) + " " +
          unquoted(entry.run.how) + " " + log.changeText(entry) + "\n";
  return line;
}

}  // namespace

std::string shownText(std::string_view utf8) {
  static constexpr std::string_view hex = "0123456789ABCDEF";
  std::string shown = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so that a shown \x1B stands for a real control byte
    // and not for four typed characters.
    if (byte < 0x20 || byte == 0x7f || c == '\\') {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

std::string unquoted(std::string_view utf8) {
  std::string shown = shownText(utf8);
  // shownText gives at least its two quotes, so the length here cannot fall below 0, even for an
  // empty text.
  return shown.substr(1, shown.size() - 2);
}

std::string shownTime(std::string_view time) {
  // "2026-12-25T14:02:11Z" -> "2026-12-25 14:02"
  std::string shown = unquoted(time.substr(0, 16));
  // Index 10 follows a date of ten characters. A time that is shorter or has something else there
  // is shown without this change.
  if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
  return shown;
}

int runLog(const SubcommandRun& run, const HistoryLog& log) {
  if (run.choice.arguments.size() > 1)
    throw base::FatalError("log takes one " + std::string(log.argument) + " at most, not " +
                               std::to_string(run.choice.arguments.size()),
                           "log");
  // An argument that names no player or level is refused before the history is read.
  if (!run.choice.arguments.empty()) log.isAbout({}, run.choice.arguments.front());
  const storage::HistoryRead read = storage::readHistory(run.game);
  ReportOutput output(run.choice.output);
  for (const storage::HistoryEntry& entry : read.entries) {
    if (!ofProgram(run, entry) || entry.run.time < run.choice.since) continue;
    if (!run.choice.arguments.empty() && !log.isAbout(entry, run.choice.arguments.front()))
      continue;
    output.write(run.choice.json ? storage::historyText({entry}) : logLine(entry, log));
  }
  output.finish();
  // Said after the listing is finished, and the status stays 0. The count is for the whole
  // history, whatever the argument and `since` leave out.
  if (read.unreadable > 0)
    run.note(std::to_string(read.unreadable) + (read.unreadable == 1 ? " line" : " lines") +
             " of the history could not be read " + "and " +
             (read.unreadable == 1 ? "was" : "were") + " passed over");
  return 0;
}

void writeUndone(const SubcommandRun& run, const std::vector<std::string>& lines) {
  ReportOutput output;
  for (const std::string& line : lines)
    output.write(line + (run.choice.dryRun ? " (dry run, nothing written)\n" : "\n"));
  output.finish();
}

std::vector<storage::HistoryEntry> entriesNamed(const SubcommandRun& run) {
  if (run.choice.arguments.empty()) throw base::FatalError("undo needs the ID of an entry", "undo");
  const storage::HistoryRead read = storage::readHistory(run.game);
  std::unordered_set<std::string> runs;
  std::unordered_set<std::string> ids;
  for (const std::string& id : run.choice.arguments) {
    // Ids are compared as text, so capital hex digits are refused here and not reported as an
    // entry that is missing.
    if (id.size() < shortestId || !std::ranges::all_of(id, [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
      throw base::FatalError("undo: " + shownText(id) + " is no ID: give at least " +
                                 std::to_string(shortestId) + " of the hex digits log shows",
                             "undo");
    std::vector<const storage::HistoryEntry*> named;
    // Another program's entry with the same start neither matches nor makes the ID ambiguous.
    for (const storage::HistoryEntry& entry : read.entries)
      if (ofProgram(run, entry) && entry.id.starts_with(id)) named.push_back(&entry);
    if (named.empty()) throw base::FatalError("undo: no entry " + id + " in the history", "undo");
    if (named.size() > 1)
      throw base::FatalError("undo: " + std::to_string(named.size()) + " entries start with " + id +
                                 "; give more of its digits",
                             "undo");
    // The full id is kept, so a1b2 and a1b2c3 given for the same entry select it once.
    ids.insert(named.front()->id);
    runs.insert(named.front()->run.run);
  }
  std::vector<storage::HistoryEntry> entries;
  // Walking the history backwards gives the newest entry first, whatever order the arguments had;
  // an undo has to take back a later change to a value before an earlier one.
  for (auto entry = read.entries.rbegin(); entry != read.entries.rend(); ++entry)
    if (ofProgram(run, *entry) &&
        (ids.contains(entry->id) || (run.choice.wholeRun && runs.contains(entry->run.run))))
      entries.push_back(*entry);
  return entries;
}

}  // namespace cli
