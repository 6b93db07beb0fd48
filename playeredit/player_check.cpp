#include "player_check.h"

#include <optional>
#include <string>
#include <string_view>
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

constexpr int nameListCapacity = 50;

std::string quoted(std::string_view cp437) {
  return "\"" + text::utf8FromCp437(cp437) + "\"";
}

// A line's shape that does not read back as one entry, in the order the reader meets them.
struct LineFault {
  std::string_view kind;
  const char* message;
};

std::optional<LineFault> lineFault(std::string_view line, bool endsWithCarriageReturn) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first != std::string_view::npos && line[first] == '"')
    return LineFault{"leading-quote", "starts with a double quote, so it is read as a quoted item"};
  if (line.find(',') != std::string_view::npos)
    return LineFault{"comma", "holds a comma, so it is read as more than one entry"};
  if (line.find('~') == std::string_view::npos)
    return LineFault{"no-tilde", "has no tilde, so it is read as a BBS name with an empty alias"};
  if (!endsWithCarriageReturn)
    return LineFault{"bare-line-feed",
                     "ends with a line feed without a carriage return, so it runs on into the "
                     "next line"};
  return std::nullopt;
}

std::vector<cli::Finding> nameLineFindings(std::string_view bytes) {
  std::vector<cli::Finding> findings;
  long number = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t feed = bytes.find('\n', start);
    const std::size_t end = feed == std::string::npos ? bytes.size() : feed;
    std::string_view line = bytes.substr(start, end - start);
    const bool carriageReturn = line.ends_with('\r');
    if (carriageReturn) line.remove_suffix(1);
    ++number;
    if (const auto fault = lineFault(line, carriageReturn || feed == std::string::npos))
      findings.push_back({nameListFileName, "line", number, fault->kind, fault->message});
    start = end + 1;
  }
  return findings;
}

// The last record of players.dat, `number`, when it holds fewer than recordSize bytes.
std::optional<cli::Finding> partialRecord(long number, long bytes) {
  if (bytes == 0) return std::nullopt;
  return cli::Finding{
      playerFileName, "record", number, "partial-record",
      "is partial: " + std::to_string(bytes) + " of " + std::to_string(recordSize) + " bytes"};
}

// The values of a record that an edit screen opens which its own command would refuse, were
// the operator to type them again; and a status string that does not end in its "|". The alias
// is left to the name-list findings (its rule searches the whole file for every record).
void checkValues(const storage::GameDirectory& game, long number, std::string_view record,
                 cli::FindingReport& report) {
  const PlayerRecord player = playerFromRecord(record);
  if (player.statusString.size() != statusStringWidth || player.statusString.back() != '|')
    report.add({playerFileName, "record", number, "status-shape",
                "statusString " + quoted(player.statusString) + " does not end in \"|\""});
  const StatusFields status = unpackStatusString(player.statusString);
  for (const FieldCommand& command : fieldCommands) {
    if (command.rule == newAlias) continue;
    const std::string& value = currentValue(command, player, status);
    const RuledRecord ruled{player, game, number};
    const Ruling asStored = ruleOnText(command, ruled, value);
    if (asStored.accepted()) continue;
    // The weapon and defense letters are typed in lower case and stored in upper case.
    const Ruling lowerCased = ruleOnText(command, ruled, console::lowerCased(value));
    if (lowerCased.accepted() && lowerCased.stored.text == value) continue;
    report.add({playerFileName, "record", number, "refused-value",
                std::string(command.name) + " " + quoted(value) +
                    " is a value its edit-screen command refuses: " + asStored.refusal});
  }
}

struct RecordTally {
  long records = 0;
  long endOfData = 0;        // the first record that ends the player data, 0 for none
  long playersAfterEnd = 0;  // records after it that hold a player
  long partialBytes = 0;     // of a partial last record
};

void checkRecords(const storage::GameDirectory& game, const NameList& list,
                  cli::FindingReport& report) {
  RecordOpeners openers(list);
  RecordTally tally;
  forEachRecord(game, [&](const ScannedRecord& scanned) {
    const long number = scanned.number;
    const std::string_view record = scanned.bytes;
    tally.records = number;
    const bool partial = scanned.held.size() < recordSize;
    if (partial) tally.partialBytes = static_cast<long>(scanned.held.size());
    const std::vector<int> entries = openers.entriesOpening(scanned.held);
    for (std::size_t i = 1; i < entries.size(); ++i)
      report.add({nameListFileName, "entry", entries[i], "same-record",
                  "opens record " + std::to_string(number) + ", as entry " +
                      std::to_string(entries[0]) + " does"});
    const bool endsData = endsPlayerData(record);
    if (tally.endOfData != 0 && !endsData) ++tally.playersAfterEnd;
    if (tally.endOfData == 0 && endsData) tally.endOfData = number;
    if (partial) return;
    if (!entries.empty() || isDeletedRecord(record))
      checkValues(game, number, record, report);
    else if (!endsData)
      report.add({playerFileName, "record", number, "unlisted-record",
                  "alias " + quoted(playerFromRecord(record).alias) +
                      " is not deleted, and no name-list entry opens it"});
  });
  for (const int entry : openers.entriesOpeningNothing()) {
    const std::string& alias = list.entries[static_cast<std::size_t>(entry - 1)].alias;
    report.add({nameListFileName, "entry", entry, "alias-opens-no-record",
                alias.empty() ? "has an empty alias, which opens no record"
                              : "alias " + quoted(alias) + " opens no record of players.dat"});
  }
  if (tally.playersAfterEnd > 0)
    report.add({playerFileName, "record", tally.endOfData, "early-end",
                "starts with a blank or a byte above 128, which ends the player data, but " +
                    std::to_string(tally.playersAfterEnd) +
                    " records after it hold players that no search reaches"});
  if (const auto partial = partialRecord(tally.records, tally.partialBytes)) report.add(*partial);
}

}  // namespace

void checkPlayerFiles(const storage::GameDirectory& game, cli::FindingReport& report) {
  const NameList list = loadNameList(game);
  for (const cli::Finding& finding : nameLineFindings(list.loadedBytes)) report.add(finding);
  if (list.nameCount() > nameListCapacity)
    report.add(
        {nameListFileName, "", 0, "too-many-entries",
         "holds " + std::to_string(list.nameCount()) + " entries; the game keeps at most 50"});
  checkRecords(game, list, report);
}

std::vector<cli::Finding> checkPlayerFileShape(std::string_view name, std::string_view bytes) {
  if (name == nameListFileName) return nameLineFindings(bytes.substr(0, bytes.find('\x1a')));
  std::vector<cli::Finding> findings;
  const std::size_t size = bytes.size();
  if (name == playerFileName)
    if (const auto partial = partialRecord(static_cast<long>(size / recordSize) + 1,
                                           static_cast<long>(size % recordSize)))
      findings.push_back(*partial);
  return findings;
}

int runCheck(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  cli::FindingReport report(output, run.choice.json);
  checkPlayerFiles(run.game, report);
  return report.finish("namelist.dat and players.dat");
}

}  // namespace ordedit
