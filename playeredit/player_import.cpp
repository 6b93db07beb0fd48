/*
 * Applies an edited export to the player file in two stages, a plan and a save. The planner walks
 * the input's rows and the file's records side by side, both by rising record number, and collects
 * changed records and refusals without writing. A single refusal keeps the whole import from being
 * saved. When there is something to save, the files are locked and backed up and the plan is made
 * again, since they may have changed after the first one.
 */
#include "player_import.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "export_columns.h"
#include "fatal_error.h"
#include "file_errors.h"
#include "import_input.h"
#include "import_rows.h"
#include "namelist.h"
#include "ordedit.h"
#include "player_export.h"
#include "player_file.h"
#include "record_openers.h"
#include "record_scan.h"
#include "report_output.h"
#include "save_changes.h"
#include "save_player.h"
#include "utf8.h"

namespace ordedit {

namespace {

constexpr int refusedStatus = 1;
constexpr std::size_t bytesPerRecord = 1024;  // a row's column names (JSON), commas and quotes
constexpr std::size_t marginBytes = std::size_t{1} << 16;
constexpr std::size_t bytesPerStoredByte = 6;
constexpr std::size_t recordColumn = 0;  // the columns' places in a row
// The alias is the first of the record's own fields, so it follows the three leading columns at
// place 3, counted from 0.
constexpr std::size_t aliasColumn = leadingColumns.size();

// The columns of a row, in export's order, as JSON lines hold them.
const std::vector<cli::ImportColumn>& importColumns() {
  // Built once, at the first call. The order matters: takeRow pairs the values of a row with these
  // columns by their place.
  static const std::vector<cli::ImportColumn> columns = [] {
    std::vector<cli::ImportColumn> all{{leadingColumns[0], cli::JsonKind::integer},
                                       {leadingColumns[1], cli::JsonKind::boolean},
                                       {leadingColumns[2], cli::JsonKind::textOrNull}};
    for (const RecordField& field : recordFields) all.push_back({field.name});
    for (const StatusSubField& subField : statusSubFields)
      all.push_back({subField.name, cli::JsonKind::text, statusObject});
    all.push_back({storedAliveColumn, cli::JsonKind::text, statusObject});
    return all;
  }();
  return columns;
}

std::size_t fileSize(const storage::GameDirectory& game, std::string_view name) {
  const base::FileDescriptor file = storage::openDataFile(game, name, O_RDONLY, "importBound");
  struct stat status {};
  if (fstat(file.get(), &status) != 0) base::throwFileError(errno, game.path(name), "importBound");
  return static_cast<std::size_t>(status.st_size);
}

// A record number as export writes it: digits, no leading zero, no more than fit a long.
std::optional<long> recordNumberOf(const std::string& text) {
  // Eighteen digits stay below the largest 64-bit long, so std::stol cannot overflow. The checks
  // come first because std::stol alone would take " 7", "+7" or "12x"; here these are refused, as
  // are "0" and "007".
  constexpr std::size_t mostDigits = 18;
  if (text.empty() || text.size() > mostDigits || text.front() == '0' ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stol(text);
}

// The plan made row by row while the records go by in file order.
class Planner {
 public:
  Planner(const storage::GameDirectory& game, std::string_view input,
          const cli::CommandLineChoice& choice)
      : game_(game),
        list_(loadNameList(game)),
        openers_(list_),
        rows_(input, choice, importColumns()) {
    // The first usable row has to be waiting before the first record goes by.
    takeNextRow();
  }

  // Must be called for each record in file order, also for those without a row: the count goes
  // into the messages, and openers_ is asked before the early return, so it sees the whole file.
  void record(const ScannedRecord& record) {
    ++plan_.records;
    const std::vector<int> entries = openers_.entriesOpening(record.held);
    // Row numbers only rise, so one pass is enough: with rows for records 2 and 5, record 1 goes
    // by, 2 is taken, 3 and 4 go by, and 5 is taken.
    if (!pending_ || pendingNumber_ != record.number) return;
    std::optional<std::string> bbsName;
    // Entries are numbered from 1, the list from 0. When several entries open the record, the
    // first gives the name.
    if (!entries.empty()) bbsName = list_.entries[static_cast<std::size_t>(entries[0] - 1)].bbsName;
    takeRow(record, RecordPlace{record.number, isDeletedRecord(record.bytes), std::move(bbsName)});
    takeNextRow();
  }

  // Called once, after the last record. A row still waiting names a record past the end of the
  // file; takeNextRow goes on checking the rest, so their own errors are reported as well. The
  // plan is moved out.
  ImportPlan finish() {
    for (; pending_; takeNextRow())
      refuse(*pending_, "record: players.dat has " + std::to_string(plan_.records) + " records");
    return std::move(plan_);
  }

 private:
  void refuse(const cli::ImportRow& row, const std::string& reason) {
    std::string where = "row " + std::to_string(row.number);
    if (pendingNumber_ > 0) where += " (record " + std::to_string(pendingNumber_) + ")";
    plan_.refusals.push_back(where + ": " + reason);
  }

  // The next row whose shape and record number are right; the others are refused on the way.
  void takeNextRow() {
    for (pending_ = rows_.next(); pending_; pending_ = rows_.next()) {
      // Until this row's number is accepted, refuse must not name the record of the row before.
      pendingNumber_ = 0;
      if (!pending_->refusal.empty()) {
        refuse(*pending_, pending_->refusal);
        continue;
      }
      const std::string& text = pending_->values[recordColumn];
      const auto number = recordNumberOf(text);
      if (!number) {
        // A refused number leaves lastNumber_ alone: after record 5, rows for 5 and 3 are refused
        // and one for 6 is still taken.
        refuse(*pending_, "record: \"" + text + "\" is no record number");
      } else if (*number <= lastNumber_) {
        refuse(*pending_, "record: " + text + " comes after record " + std::to_string(lastNumber_) +
                              " (rows go in the order export writes them, a record once)");
      } else {
        pendingNumber_ = lastNumber_ = *number;
        return;
      }
    }
  }

  void takeRow(const ScannedRecord& record, const RecordPlace& place) {
    const cli::ImportRow& row = *pending_;
    PlayerRecord player = playerFromRecord(record.bytes);
    RecordVisit visit{record.number, player,
                      player,        unpackStatusString(player.statusString),
                      false,         std::string(record.bytes)};
    const std::string& alias = row.values[aliasColumn];
    // The number alone could point at another player if the file changed after the export. The
    // alias must match exactly, case included, before any value is looked at.
    if (text::cp437FromUtf8(alias) != visit.loaded.alias) {
      refuse(row, "alias: the record holds \"" + text::utf8FromCp437(visit.loaded.alias) +
                      "\", not \"" + alias + "\" (set renames a player)");
      return;
    }
    std::vector<ColumnValue> values;
    const auto& columns = importColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
      values.push_back({columns[i].name, row.values[i]});
    const std::vector<std::string> refusals = takeColumnValues(game_, place, values, visit);
    // Each refused column gets its own line, so one run shows all that is wrong with the row. A
    // row that leaves its record as it was adds nothing to the plan.
    for (const std::string& refusal : refusals) refuse(row, refusal);
    if (refusals.empty() && changesRecord(visit))
      plan_.changed.push_back({row.number, std::move(visit)});
  }

  const storage::GameDirectory& game_;
  NameList list_;
  // Built from list_, so it has to stay declared after it.
  RecordOpeners openers_;
  cli::ImportRows rows_;
  std::optional<cli::ImportRow> pending_;
  // 0 while the waiting row has no accepted number.
  long pendingNumber_ = 0;
  // The highest number accepted so far; unlike pendingNumber_ it is not reset between rows.
  long lastNumber_ = 0;
  ImportPlan plan_;
};

std::string changesText(const ImportPlan& plan, bool dryRun) {
  std::string out;
  for (const ImportedRecord& imported : plan.changed) {
    const RecordVisit& visit = imported.visit;
    out += std::string(playerFileName) + " record " + std::to_string(visit.number) + " (" +
           text::utf8FromCp437(visit.loaded.alias) + "), row " + std::to_string(imported.row) +
           ":\n" + valueLines(visit, false);
  }
  out += std::string(playerFileName) + ": ";
  if (plan.changed.empty()) return out + "nothing to change\n";
  out += std::to_string(plan.changed.size()) + " of " + std::to_string(plan.records) +
         " records changed";
  return out + (dryRun ? " (dry run, nothing written)\n" : "\n");
}

// The plan saved under the lock it was made under; gives false when a record was taken.
bool savePlan(const cli::SubcommandRun& run, const storage::GameLock& lock,
              const ImportPlan& plan) {
  std::vector<RecordVisit> visits;
  for (const ImportedRecord& imported : plan.changed) visits.push_back(imported.visit);
  const RecordsSave saved = saveRecords(lock, visits, run.history());
  // `taken` is a place in `visits`, and `conflicts` below runs parallel to it, so the order of
  // `visits` must stay that of the call.
  if (saved.result == SaveResult::recordTaken) {
    run.note(text::utf8FromCp437(recordTakenText(visits[saved.taken])));
    return false;
  }
  for (std::size_t i = 0; i < visits.size(); ++i)
    for (const MergeConflict& conflict : saved.conflicts[i])
      run.note("record " + std::to_string(visits[i].number) + ": " +
               text::utf8FromCp437(conflictText(conflict)));
  return true;
}

}  // namespace

// A partial record counts as a whole one, and one row is added on top. With 480 bytes of players
// and 100 of names: 6 * 580 + 1024 * 3 + 65536 = 72088.
std::size_t importBound(const storage::GameDirectory& game) {
  const std::size_t players = fileSize(game, playerFileName);
  const std::size_t records = (players + recordSize - 1) / recordSize;
  return bytesPerStoredByte * (players + fileSize(game, nameListFileName)) +
         bytesPerRecord * (records + 1) + marginBytes;
}

ImportPlan planImport(const storage::GameDirectory& game, std::string_view input,
                      const cli::CommandLineChoice& choice) {
  Planner planner(game, input, choice);
  forEachRecord(game, [&planner](const ScannedRecord& record) { planner.record(record); });
  return planner.finish();
}

int runImport(const cli::SubcommandRun& run) {
  const std::string input = cli::readImportInput(run.choice.file, importBound(run.game));
  ImportPlan plan = planImport(run.game, input, run.choice);
  // This first plan is made without the save's lock, so a refused input, a dry run or an import
  // that changes nothing ends without locking or backing up.
  if (plan.refusals.empty() && !plan.changed.empty() && !run.choice.dryRun) {
    // Backed up and planned afresh under one lock, on the files as they are once every other
    // tool's save is done; the generation of the files before stays only when the save went
    // through.
    const storage::LockedGame locked = run.lockForSave();
    storage::SaveBackups backups = run.backUpBeforeSave(locked.lock, backUpPlayerFilesBeforeSave,
                                                        storage::GenerationKind::import);
    // Replaces the first plan, so the refusals and changes printed below are those of the locked
    // files. If a row is refused only now, nothing is saved and the backup is not kept.
    plan = planImport(run.game, input, run.choice);
    if (plan.refusals.empty() && !plan.changed.empty()) {
      if (!savePlan(run, locked.lock, plan)) return cli::subcommandErrorStatus;
      if (const auto line = backups.keep(run.choice.kept())) run.note(*line);
    }
  }
  for (const std::string& refusal : plan.refusals) run.note(refusal);
  if (!plan.refusals.empty()) return refusedStatus;
  cli::ReportOutput output;
  // Reached only once the save, if there was one, has gone through, so a failed import does not
  // print its changes as done.
  output.write(changesText(plan, run.choice.dryRun));
  output.finish();
  return 0;
}

}  // namespace ordedit
