#include "player_check.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "field_commands.h"
#include "items.h"
#include "keyboard.h"
#include "namelist.h"
#include "player_file.h"
#include "record_openers.h"
#include "record_scan.h"
#include "utf8.h"

namespace ordedit {

namespace {

using Cause = cli::FindingReport::Cause;

constexpr int nameListCapacity = 50;

std::string quoted(std::string_view cp437) {
  return "\"" + text::utf8FromCp437(cp437) + "\"";
}

// A line of namelist.dat as an editor shows it: up to its line feed, without the carriage
// return before it.
struct NameLine {
  std::string_view text;
  bool endsProperly = true;  // with CR LF, or the file's last line without a line end
};

std::vector<NameLine> nameLines(std::string_view bytes) {
  std::vector<NameLine> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t feed = bytes.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? bytes.size() : feed;
    NameLine line{bytes.substr(start, end - start)};
    const bool carriageReturn = line.text.ends_with('\r');
    if (carriageReturn) line.text.remove_suffix(1);
    line.endsProperly = carriageReturn || feed == std::string_view::npos;
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string partialRecordMessage(std::size_t bytes) {
  return "is partial: " + std::to_string(bytes) + " of " + std::to_string(recordSize) + " bytes";
}

// A line's shape that does not read back as one entry, in the order the reader meets them. Each
// makes the entries read from the line other than the line says.
struct LineFault {
  std::string_view kind;
  const char* message;
};

std::optional<LineFault> lineFault(const NameLine& line) {
  const std::size_t first = line.text.find_first_not_of(' ');
  if (first != std::string_view::npos && line.text[first] == '"')
    return LineFault{"leading-quote", "starts with a double quote, so it is read as a quoted item"};
  if (line.text.find(',') != std::string_view::npos)
    return LineFault{"comma", "holds a comma, so it is read as more than one entry"};
  if (line.text.find('~') == std::string_view::npos)
    return LineFault{"no-tilde", "has no tilde, so it is read as a BBS name with an empty alias"};
  if (!line.endsProperly)
    return LineFault{"bare-line-feed",
                     "ends with a line feed without a carriage return, so it runs on into the "
                     "next line"};
  return std::nullopt;
}

// The lines (from 1) that an entry of the list was read from.
struct LineSpan {
  long first = 0;
  long last = 0;
};

// Each entry's lines, found by reading the file's items again as loadNameList does.
std::vector<LineSpan> entrySpans(const std::string& bytes) {
  text::TextFile file = text::textFileOf({}, bytes);
  std::vector<LineSpan> spans;
  long line = 1;
  std::size_t counted = 0;
  const auto lineAt = [&](std::size_t position) {
    for (; counted < position; ++counted)
      if (bytes[counted] == '\n') ++line;
    return line;
  };
  while (!text::atEndOfFile(file)) {
    LineSpan span;
    span.first = lineAt(file.position);
    text::readTextItem(file);
    span.last = lineAt(file.position - 1);
    spans.push_back(span);
  }
  return spans;
}

// The search key of the alias that a line means to name: what follows its first tilde, without
// spaces or a closing quote at its end. Nothing for a line without a tilde.
std::optional<std::string> meantAliasKey(std::string_view line) {
  const std::size_t tilde = line.find('~');
  if (tilde == std::string_view::npos) return std::nullopt;
  std::string_view alias = line.substr(tilde + 1);
  while (!alias.empty() && (alias.back() == ' ' || alias.back() == '"')) alias.remove_suffix(1);
  return searchKeyOfAlias(std::string(alias));
}

// A value as the record holds it that its edit-screen command would refuse, were the operator
// to type it again: the refusal. The weapon and defense letters are typed in lower case and
// stored in upper case.
std::optional<std::string> refusalOfStored(const FieldCommand& command, const RuledRecord& record,
                                           const std::string& value) {
  const Ruling asStored = ruleOnText(command, record, value);
  if (asStored.accepted()) return std::nullopt;
  const Ruling lowerCased = ruleOnText(command, record, console::lowerCased(value));
  if (lowerCased.accepted() && lowerCased.stored.text == value) return std::nullopt;
  return asStored.refusal;
}

// The texts of a record checked for control bytes: the fields and status values shown as they
// are stored (the record's tail is the game's own, and the flags show as Y or N).
std::vector<std::pair<std::string_view, const std::string*>> shownTexts(
    const PlayerRecord& player, const StatusFields& status) {
  std::vector<std::pair<std::string_view, const std::string*>> texts;
  for (const RecordField& field : recordFields)
    if (field.member != &PlayerRecord::statusString && field.member != &PlayerRecord::recordTail)
      texts.emplace_back(field.name, &(player.*field.member));
  for (const StatusSubField& subField : statusSubFields)
    if (subField.kind == SubFieldKind::asStored)
      texts.emplace_back(subField.name, &(status.*subField.member));
  return texts;
}

// One check of both files: the name list's lines and entries, then every record in one pass,
// then the entries that opened none. Each finding that makes others is reported before them, so
// that they can name it as their cause.
class PlayerCheck {
 public:
  PlayerCheck(const storage::GameDirectory& game, cli::FindingReport& report)
      : game_(game), report_(report), list_(loadNameList(game)) {}

  void run() {
    checkNameList();
    RecordOpeners openers(list_);
    forEachRecord(game_, [&](const ScannedRecord& scanned) { checkRecord(openers, scanned); });
    checkEntriesOpeningNothing(openers);
    if (partialBytes_ > 0)
      report_.add({playerFileName, "record", records_, "partial-record",
                   partialRecordMessage(static_cast<std::size_t>(partialBytes_))});
  }

 private:
  void addFinding(cli::Finding finding, std::optional<Cause> cause) {
    if (cause)
      report_.add(std::move(finding), *cause);
    else
      report_.add(std::move(finding));
  }

  // The lines: each fault of a line's shape, which causes the findings of the entries read from
  // it and of the records it means to name; then every other finding of the list.
  void checkNameList() {
    const std::vector<NameLine> lines = nameLines(list_.loadedBytes);
    std::vector<std::optional<Cause>> lineCauses;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const long number = static_cast<long>(i + 1);
      const auto fault = lineFault(lines[i]);
      lineCauses.push_back(fault ? std::optional(report_.add({nameListFileName, "line", number,
                                                              fault->kind, fault->message}))
                                 : std::nullopt);
      if (const auto control = cli::controlByteFault(lines[i].text))
        report_.add({nameListFileName, "line", number, "control-byte", *control});
    }
    noteEntryCauses(lines, lineCauses);
    if (list_.nameCount() > nameListCapacity)
      report_.add(
          {nameListFileName, "", 0, "too-many-entries",
           "holds " + std::to_string(list_.nameCount()) + " entries; the game keeps at most 50"});
  }

  // Each entry's cause: the first fault of the lines it was read from. An entry whose BBS name
  // is empty (a tilde first on its line) is a finding of its own line.
  void noteEntryCauses(const std::vector<NameLine>& lines,
                       const std::vector<std::optional<Cause>>& lineCauses) {
    const std::vector<LineSpan> spans = entrySpans(list_.loadedBytes);
    for (std::size_t entry = 0; entry < spans.size(); ++entry) {
      const LineSpan span = spans[entry];
      std::optional<Cause> cause;
      for (long line = span.first; line <= span.last && !cause; ++line)
        cause = lineCauses[static_cast<std::size_t>(line - 1)];
      entryCauses_.push_back(cause);
      if (cause) noteMeantAliases(lines, span, *cause);
      const NameEntry& named = list_.entries[entry];
      if (!named.alias.empty()) entryKeys_.insert(searchKeyOfAlias(named.alias));
      if (named.bbsName.empty() &&
          lines[static_cast<std::size_t>(span.first - 1)].text.find('~') != std::string_view::npos)
        addFinding({nameListFileName, "line", span.first, "empty-bbs-name",
                    "has an empty BBS name before its tilde: the player list shows no name "
                    "for entry " +
                        std::to_string(entry + 1)},
                   cause);
    }
  }

  void noteMeantAliases(const std::vector<NameLine>& lines, LineSpan span, Cause cause) {
    for (long line = span.first; line <= span.last; ++line)
      if (auto key = meantAliasKey(lines[static_cast<std::size_t>(line - 1)].text))
        meantBy_.emplace(std::move(*key), cause);
  }

  void checkRecord(RecordOpeners& openers, const ScannedRecord& scanned) {
    const long number = scanned.number;
    const std::string_view record = scanned.bytes;
    records_ = number;
    const std::vector<int> entries = openers.entriesOpening(scanned.held);
    for (std::size_t i = 1; i < entries.size(); ++i)
      addFinding({nameListFileName, "entry", entries[i], "same-record",
                  "opens record " + std::to_string(number) + ", as entry " +
                      std::to_string(entries[0]) + " does"},
                 entryCauses_[static_cast<std::size_t>(entries[i] - 1)]);
    const bool endsData = endsPlayerData(record);
    noteEndOfData(number, endsData);
    if (endOfData_ != 0 && number > endOfData_) noteKeyAfterEnd(record);
    if (scanned.held.size() < recordSize) {
      partialBytes_ = static_cast<long>(scanned.held.size());
      return;
    }
    if (!entries.empty() || isDeletedRecord(record))
      checkValues(number, record);
    else if (!endsData)
      checkUnlisted(number, record);
  }

  // The first record that ends the player data is a finding once a record after it holds a
  // player: the search reaches none of them.
  void noteEndOfData(long number, bool endsData) {
    if (endOfData_ == 0 && endsData) endOfData_ = number;
    if (endOfData_ == 0 || endsData || earlyEnd_) return;
    earlyEnd_ = report_.add({playerFileName, "record", endOfData_, "early-end",
                             "starts with a blank or a byte above 128, which ends the player "
                             "data: the search by alias reaches no record after it"});
  }

  void noteKeyAfterEnd(std::string_view record) {
    std::string key = searchKeyOfRecord(record);
    if (entryKeys_.contains(key)) keysAfterEnd_.insert(std::move(key));
  }

  // A record no entry opens: hidden by the end of the data before it, or named by a line that
  // does not read back as it was meant, or on its own.
  void checkUnlisted(long number, std::string_view record) {
    std::optional<Cause> cause;
    if (endOfData_ != 0 && number > endOfData_) {
      cause = earlyEnd_;
    } else if (const auto meant = meantBy_.find(searchKeyOfRecord(record));
               meant != meantBy_.end()) {
      cause = meant->second;
    }
    addFinding({playerFileName, "record", number, "unlisted-record",
                "alias " + quoted(playerFromRecord(record).alias) +
                    " is not deleted, and no name-list entry opens it"},
               cause);
  }

  void checkEntriesOpeningNothing(const RecordOpeners& openers) {
    for (const int entry : openers.entriesOpeningNothing()) {
      const std::string& alias = list_.entries[static_cast<std::size_t>(entry - 1)].alias;
      std::optional<Cause> cause = entryCauses_[static_cast<std::size_t>(entry - 1)];
      if (!cause && !alias.empty() && keysAfterEnd_.contains(searchKeyOfAlias(alias)))
        cause = earlyEnd_;
      addFinding({nameListFileName, "entry", entry, "alias-opens-no-record",
                  alias.empty() ? "has an empty alias, which opens no record"
                                : "alias " + quoted(alias) + " opens no record of players.dat"},
                 cause);
    }
  }

  // The values of a record that an edit screen opens which its own command would refuse; a
  // status string that does not end in its "|", which shifts the status values it causes to be
  // refused; a level outside 1 to 12; and control bytes in the texts the screen shows.
  void checkValues(long number, std::string_view record) {
    const PlayerRecord player = playerFromRecord(record);
    std::optional<Cause> shape;
    if (player.statusString.size() != statusStringWidth || player.statusString.back() != '|')
      shape =
          report_.add({playerFileName, "record", number, "status-shape",
                       "statusString " + quoted(player.statusString) + " does not end in \"|\""});
    const StatusFields status = unpackStatusString(player.statusString);
    std::vector<std::string_view> found = checkCommandValues(number, player, status, shape);
    if (!isDeletedRecord(record) && !endsPlayerData(record))
      if (const auto fault = aliasShapeRefusal(player.alias)) {
        refusedValue(number, "alias", player.alias, std::string(*fault), std::nullopt);
        found.emplace_back("alias");
      }
    if (!playerLevel(player)) {
      report_.add({playerFileName, "record", number, "level-out-of-range",
                   "level " + quoted(player.level) +
                       " is not a level from 1 to 12: the money commands allow no more than the "
                       "amount held, and a revived player gets no hit points"});
      found.emplace_back("level");
    }
    for (const auto& [name, value] : shownTexts(player, status))
      if (std::ranges::find(found, name) == found.end())
        if (const auto control = cli::controlByteFault(*value))
          report_.add({playerFileName, "record", number, "control-byte",
                       std::string(name) + " " + quoted(*value) + " " + *control});
  }

  // Gives the names of the values refused.
  std::vector<std::string_view> checkCommandValues(long number, const PlayerRecord& player,
                                                   const StatusFields& status,
                                                   std::optional<Cause> shape) {
    std::vector<std::string_view> refused;
    const RuledRecord ruled{player, game_, number};
    for (const FieldCommand& command : fieldCommands) {
      if (command.rule == newAlias) continue;  // its rule searches the file: see above
      const std::string& value = currentValue(command, player, status);
      const auto refusal = refusalOfStored(command, ruled, value);
      if (!refusal) continue;
      refusedValue(number, command.name, value, *refusal, command.subField ? shape : std::nullopt);
      refused.push_back(command.name);
    }
    return refused;
  }

  void refusedValue(long number, std::string_view name, const std::string& value,
                    const std::string& refusal, std::optional<Cause> cause) {
    addFinding({playerFileName, "record", number, "refused-value",
                std::string(name) + " " + quoted(value) +
                    " is a value its edit-screen command refuses: " + refusal},
               cause);
  }

  const storage::GameDirectory& game_;
  cli::FindingReport& report_;
  NameList list_;
  std::vector<std::optional<Cause>> entryCauses_;   // by entry, from 0
  std::unordered_map<std::string, Cause> meantBy_;  // search key -> the line fault that lost it
  std::unordered_set<std::string> entryKeys_;       // of the entries' aliases
  std::unordered_set<std::string> keysAfterEnd_;    // those of them in a record after the end
  long endOfData_ = 0;                              // the first record that ends the data
  std::optional<Cause> earlyEnd_;
  long records_ = 0;
  long partialBytes_ = 0;  // of a partial last record
};

}  // namespace

void checkPlayerFiles(const storage::GameDirectory& game, cli::FindingReport& report) {
  PlayerCheck(game, report).run();
}

std::vector<cli::Finding> checkPlayerFileShape(std::string_view name, std::string_view bytes) {
  std::vector<cli::Finding> findings;
  if (name == nameListFileName) {
    const std::vector<NameLine> lines = nameLines(bytes.substr(0, bytes.find('\x1a')));
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (const auto fault = lineFault(lines[i]))
        findings.push_back(
            {nameListFileName, "line", static_cast<long>(i + 1), fault->kind, fault->message});
  } else if (name == playerFileName && bytes.size() % recordSize != 0) {
    findings.push_back({playerFileName, "record", static_cast<long>(bytes.size() / recordSize) + 1,
                        "partial-record", partialRecordMessage(bytes.size() % recordSize)});
  }
  return findings;
}

int runCheck(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  cli::FindingReport report(output, run.choice.json, playerFindingKinds);
  checkPlayerFiles(run.game, report);
  return report.finish("namelist.dat and players.dat");
}

}  // namespace ordedit
