/*
 * Compares the name lists and player records of two sides and reports the differences as text or
 * JSON lines. runDiff resolves the sides and opens the report, and diffPlayerFiles fills it: first
 * the name-list entries found only on the earlier side, then those only on the later, then the
 * records. Name lists are loaded whole and matched regardless of order, while the records of both
 * sides are walked in step by index. Two LoadedRecord objects serve the whole walk, so each
 * difference is written out before the next load.
 */
#include "player_diff.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "namelist.h"
#include "player_file.h"
#include "player_record.h"
#include "record_changes.h"
#include "record_scan.h"
#include "utf8.h"

namespace ordedit {

namespace {

using cli::quotedValue;

// What happened to a player or a name-list entry, as the JSON lines name it.
constexpr std::string_view changed = "changed";
// textLine chooses its wording by these values; a kind without a branch there prints as its bare
// word.
constexpr std::string_view renamed = "renamed";
constexpr std::string_view deleted = "deleted";
constexpr std::string_view added = "added";
constexpr std::string_view removed = "removed";

// The name list: entries are compared as lines, each with as many of its copies as the other
// side holds; an entry that only moved (a delete moves the last one into the gap) is no
// difference.

NameList nameListOf(const cli::DiffSide& side) {
  // An empty list for a missing file makes every entry of the other side count as added or
  // removed.
  return side.has(nameListFileName) ? loadNameList(side.game) : NameList{};
}

// Entries match when neither sorts before the other. The merge in matchedEntries needs the same
// order as the sort.
bool entryBefore(const NameEntry& a, const NameEntry& b) {
  return std::tie(a.bbsName, a.alias) < std::tie(b.bbsName, b.alias);
}

// The indices of the list's entries, in the order of the entries.
std::vector<std::size_t> sortedEntries(const NameList& list) {
  std::vector<std::size_t> indices(list.entries.size());
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  // Stable, so equal copies stay in file order and the earliest are matched first: with copies at
  // entries 1 and 4 against a single one, entry 4 is reported.
  std::ranges::stable_sort(indices, [&](std::size_t a, std::size_t b) {
    return entryBefore(list.entries[a], list.entries[b]);
  });
  return indices;
}

// Whether each entry of `list` has its match in `other`, one match for each copy.
std::vector<bool> matchedEntries(const NameList& list, const NameList& other) {
  const std::vector<std::size_t> mine = sortedEntries(list);
  const std::vector<std::size_t> theirs = sortedEntries(other);
  std::vector<bool> matched(list.entries.size(), false);
  // Merges the two sorted orders, stepping past the smaller entry and using up one on both sides
  // for a match. With A, A, C against A, B, C, the first A and the C match and the second A stays
  // unmatched.
  for (std::size_t i = 0, j = 0; i < mine.size() && j < theirs.size();) {
    const NameEntry& a = list.entries[mine[i]];
    const NameEntry& b = other.entries[theirs[j]];
    if (entryBefore(a, b)) {
      ++i;
    } else if (entryBefore(b, a)) {
      ++j;
    } else {
      matched[mine[i++]] = true;
      ++j;
    }
  }
  return matched;
}

// Numbers are positions in `list`, so a removed entry has its earlier number and an added one its
// later number. An edited entry appears once as each.
void reportEntries(const NameList& list, const NameList& other, std::string_view change,
                   cli::DiffReport& report) {
  const std::vector<bool> matched = matchedEntries(list, other);
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    if (matched[i]) continue;
    const NameEntry& entry = list.entries[i];
    const long number = static_cast<long>(i + 1);
    if (report.json()) {
      nlohmann::ordered_json object;
      object["file"] = nameListFileName;
      object["entry"] = number;
      object["change"] = change;
      // Stored texts are CP437, and dump() throws on strings that are not valid UTF-8.
      object["bbsName"] = text::utf8FromCp437(entry.bbsName);
      object["alias"] = text::utf8FromCp437(entry.alias);
      report.add(object.dump());
    } else {
      report.add(std::string(nameListFileName) + " entry " + std::to_string(number) + ": " +
                 std::string(change) + " " + quotedValue(entry.bbsName + " ~" + entry.alias));
    }
  }
}

// players.dat: a player is its record number.

// One difference of a record: the field is empty for a record added or removed.
struct RecordDifference {
  // The texts are borrowed views, so a difference must become a line before the records they come
  // from are loaded again.
  long number;
  std::string_view alias;  // the player's alias on the earlier side (the later for one added)
  std::string_view change;
  std::string_view field = {};
  std::string_view before = {};
  std::string_view after = {};
};

std::string jsonLine(const RecordDifference& difference) {
  // Tells a whole-record difference, whose field, old and new are null, from a field whose value
  // is merely empty, which gives an empty string.
  const bool hasField = !difference.field.empty();
  const auto valueOrNull = [&](std::string_view value) {
    return hasField ? nlohmann::ordered_json(text::utf8FromCp437(value))
                    : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json object;
  object["file"] = playerFileName;
  object["record"] = difference.number;
  object["alias"] = text::utf8FromCp437(difference.alias);
  object["change"] = difference.change;
  object["field"] =
      hasField ? nlohmann::ordered_json(difference.field) : nlohmann::ordered_json(nullptr);
  object["old"] = valueOrNull(difference.before);
  object["new"] = valueOrNull(difference.after);
  return object.dump();
}

std::string textLine(const RecordDifference& difference) {
  std::string line = std::string(playerFileName) + " record " + std::to_string(difference.number);
  if (!difference.alias.empty()) line += " (" + text::utf8FromCp437(difference.alias) + ")";
  line += ": ";
  // A rename prints only the new alias, since the old one already stands in parentheses after the
  // record number.
  if (difference.change == changed)
    line += std::string(difference.field) + " " + quotedValue(difference.before) + " -> " +
            quotedValue(difference.after);
  else if (difference.change == renamed)
    line += "renamed to " + quotedValue(difference.after);
  else
    line += difference.change;
  return line;
}

void reportRecord(const RecordDifference& difference, cli::DiffReport& report) {
  report.add(report.json() ? jsonLine(difference) : textLine(difference));
}

// Only a change from not deleted to deleted counts as a deletion. A deleted record that gets an
// alias again is reported as renamed.
std::string_view aliasChange(std::string_view before, std::string_view after) {
  return isDeletedRecord(after) && !isDeletedRecord(before) ? deleted : renamed;
}

void diffRecord(long number, std::string_view before, std::string_view after,
                LoadedRecord& oldRecord, LoadedRecord& newRecord, cli::DiffReport& report) {
  // Identical bytes need no decoding, which spares the work for unchanged players.
  if (before == after) return;
  oldRecord.load(before);
  newRecord.load(after);
  // Taken from the earlier side, so all lines of a renamed player carry the old alias.
  const std::string_view alias = oldRecord.player.alias;
  for (const FieldChange& change : fieldChanges(oldRecord, newRecord)) {
    // The deleted state is judged on the raw records, and only for the alias field; other fields
    // that differ in the same record still get their own lines.
    const std::string_view kind = change.field == "alias" ? aliasChange(before, after) : changed;
    reportRecord({number, alias, kind, change.field, change.before, change.after}, report);
  }
}

// players.dat of one side, read a window at a time; a side without the file has no records.
class RecordSide {
 public:
  explicit RecordSide(const cli::DiffSide& side) {
    if (side.has(playerFileName))
      reader_.emplace(side.game, RecordReader::Missing::refused, "diff");
  }
  std::optional<std::string_view> recordAt(std::size_t index) {
    if (!reader_ || ended_) return std::nullopt;
    const auto record = reader_->recordAt(index);
    // Remembers the end so that the reader is not asked again while the longer side goes on. With
    // 3 records against 5, the shorter side reads nothing at index 3 and skips its reader at index
    // 4.
    ended_ = !record;
    return record;
  }
  void finish() {
    if (reader_) reader_->finish();
  }

 private:
  std::optional<RecordReader> reader_;
  bool ended_ = false;
};

void diffRecords(const cli::DiffSides& sides, cli::DiffReport& report) {
  RecordSide before(sides.before);
  RecordSide after(sides.after);
  LoadedRecord oldRecord;
  LoadedRecord newRecord;
  // Has no bound of its own: it stops at the first index where neither side has a record.
  for (std::size_t index = 0;; ++index) {
    const auto old = before.recordAt(index);
    const auto now = after.recordAt(index);
    const auto number = static_cast<long>(index + 1);
    if (old && now) {
      diffRecord(number, *old, *now, oldRecord, newRecord, report);
    } else if (old || now) {
      LoadedRecord& only = old ? oldRecord : newRecord;
      only.load(old ? *old : *now);
      // Leaves the field empty, so a record on one side only gives a single line, not one for each
      // field. Going from 5 records to 3 reports records 4 and 5 as removed.
      reportRecord({number, only.player.alias, old ? removed : added}, report);
    } else {
      break;
    }
  }
  before.finish();
  after.finish();
}

}  // namespace

void diffPlayerFiles(const cli::DiffSides& sides, cli::DiffReport& report) {
  const NameList before = nameListOf(sides.before);
  const NameList after = nameListOf(sides.after);
  reportEntries(before, after, removed, report);
  reportEntries(after, before, added, report);
  diffRecords(sides, report);
}

int runDiff(const cli::SubcommandRun& run) {
  // Resolved before the output is constructed, so a failure here leaves the output unopened.
  const cli::DiffSides sides = cli::diffSides(run);
  cli::ReportOutput output(run.choice.output);
  cli::DiffReport report(output, run.choice.json);
  diffPlayerFiles(sides, report);
  return report.finish(sides);
}

}  // namespace ordedit
