#include "monster_import.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <utility>

#include "file_errors.h"
#include "import_input.h"
#include "import_rows.h"
#include "list_rules.h"
#include "monster_export.h"
#include "ordmon.h"
#include "prompt.h"
#include "report_output.h"
#include "save_changes.h"
#include "utf8.h"

namespace ordmon {

namespace {

constexpr int refusedStatus = 1;
constexpr std::size_t bytesPerStoredByte = 6;
constexpr std::size_t bytesPerRow = 64;  // a row's numbers, commas and JSON names
constexpr std::size_t marginBytes = std::size_t{1} << 16;

constexpr std::array<cli::ImportColumn, 3> importColumns{{
    {monsterColumns[0], cli::JsonKind::integer},
    {monsterColumns[1], cli::JsonKind::integer},
    {monsterColumns[2]},
}};
constexpr std::size_t levelColumn = 0;
constexpr std::size_t numberColumn = 1;
constexpr std::size_t nameColumn = 2;

std::size_t fileSize(const storage::GameDirectory& game, std::string_view name) {
  const base::FileDescriptor file = storage::openDataFile(game, name, O_RDONLY, "importBound");
  struct stat status {};
  if (fstat(file.get(), &status) != 0) base::throwFileError(errno, game.path(name), "importBound");
  return static_cast<std::size_t>(status.st_size);
}

// A level's names as the rows give them, each with its row.
struct GivenNames {
  std::vector<std::string> names;  // CP437
  std::vector<long> rows;
};

void refuse(MonsterImportPlan& plan, long row, const std::string& reason) {
  plan.refusals.push_back("row " + std::to_string(row) + ": " + reason);
}

// Why a row cannot stand where it does, or nothing: its level is one of 1 to 12, not before the
// level of the row above, and its number the next of that level's.
std::optional<std::string> placeFault(const cli::ImportRow& row, int lastLevel,
                                      const std::array<GivenNames, levelCount>& given, int& level) {
  const text::Verdict<int> named = levelNamed(row.values[levelColumn]);
  if (!named.accepted()) return "level: " + named.refusal;
  if (named.stored < lastLevel)
    return "level: " + row.values[levelColumn] + " comes after level " + levelText(lastLevel) +
           " (rows go in the order export writes them)";
  level = named.stored;
  const std::size_t next = given[static_cast<std::size_t>(level - 1)].names.size() + 1;
  if (row.values[numberColumn] != std::to_string(next))
    return "number: " + row.values[numberColumn] + " where the next of level " + levelText(level) +
           " is " + std::to_string(next);
  return std::nullopt;
}

// Every level's names, from the rows; rows of the wrong shape or place are refused.
std::array<GivenNames, levelCount> givenNames(std::string_view input,
                                              const cli::CommandLineChoice& choice,
                                              MonsterImportPlan& plan) {
  std::array<GivenNames, levelCount> given;
  cli::ImportRows rows(input, choice, importColumns);
  int lastLevel = 1;
  while (const auto row = rows.next()) {
    if (!row->refusal.empty()) {
      refuse(plan, row->number, row->refusal);
      continue;
    }
    int level = 0;
    if (auto fault = placeFault(*row, lastLevel, given, level)) {
      refuse(plan, row->number, *fault);
      continue;
    }
    const auto name = text::cp437FromUtf8(row->values[nameColumn]);
    if (!name) {
      refuse(plan, row->number, "name: holds a character that code page 437 has no glyph for");
      continue;
    }
    lastLevel = level;
    GivenNames& names = given[static_cast<std::size_t>(level - 1)];
    names.names.push_back(*name);
    names.rows.push_back(row->number);
  }
  return given;
}

// The list a rule gave, or its refusal at the row (the level's file, for a delete).
bool take(ListVerdict verdict, MonsterList& list, MonsterImportPlan& plan,
          const std::string& where) {
  if (!verdict.accepted()) {
    plan.refusals.push_back(where + ": " + verdict.refusal);
    return false;
  }
  list = std::move(verdict.stored);
  return true;
}

// The level's list made into the given one through the editor's rules: renames where a name
// differs, adds past the last name, deletes from the end.
void changeLevel(LoadedLevel loaded, const GivenNames& given, MonsterImportPlan& plan) {
  MonsterList list = loaded.names;
  const auto held = static_cast<std::size_t>(loaded.names.monsterCount);
  const std::size_t wanted = given.names.size();
  bool taken = true;
  for (std::size_t i = 0; i < wanted; ++i) {
    const std::string where = "row " + std::to_string(given.rows[i]) + ": name";
    if (i >= held)
      taken = take(addGivenMonster(list, given.names[i]), list, plan, where) && taken;
    else if (given.names[i] != loaded.names.names[i])
      taken = take(renameToGivenName(list, static_cast<float>(i + 1), given.names[i]), list, plan,
                   where) &&
              taken;
  }
  const std::string file(levelFileName(loaded.level));
  for (std::size_t count = held; count > wanted && taken; --count)
    taken = take(deleteMonster(list, static_cast<float>(count)), list, plan, file);
  const bool same = list.monsterCount == loaded.names.monsterCount &&
                    std::equal(list.names.begin(), list.names.begin() + list.monsterCount,
                               loaded.names.names.begin());
  plan.rowOf[loaded.level - 1] = given.rows;
  if (taken && !same) plan.changed.push_back({std::move(loaded), std::move(list)});
}

void appendQuoted(std::string& out, const std::string& cp437) {
  out += "\"" + text::utf8FromCp437(cp437) + "\"";
}

// A line for each name that differs, added or deleted, under its level file's name.
std::string levelChangesText(const LevelEdit& edit, const std::vector<long>& rows) {
  const MonsterList& before = edit.loaded.names;
  const MonsterList& after = edit.list;
  std::string out = std::string(levelFileName(edit.loaded.level)) + ":\n";
  for (int number = 1; number <= std::max(before.monsterCount, after.monsterCount); ++number) {
    const auto index = static_cast<std::size_t>(number - 1);
    const bool had = number <= before.monsterCount;
    const bool has = number <= after.monsterCount;
    if (had && has && before.names[index] == after.names[index]) continue;
    out += "  " + std::to_string(number) + ": ";
    if (had && has) {
      appendQuoted(out, before.names[index]);
      out += " -> ";
      appendQuoted(out, after.names[index]);
    } else {
      out += has ? "added " : "deleted ";
      appendQuoted(out, has ? after.names[index] : before.names[index]);
    }
    if (has && index < rows.size()) out += " (row " + std::to_string(rows[index]) + ")";
    out += '\n';
  }
  return out;
}

std::string changesText(const MonsterImportPlan& plan, bool dryRun) {
  std::string out;
  for (const LevelEdit& edit : plan.changed)
    out += levelChangesText(edit, plan.rowOf[edit.loaded.level - 1]);
  if (plan.changed.empty()) return out + "monsters.1 to monsters.12: nothing to change\n";
  out +=
      std::to_string(plan.changed.size()) + " of " + std::to_string(levelCount) + " levels changed";
  return out + (dryRun ? " (dry run, nothing written)\n" : "\n");
}

// Says, level by level, what the save found in a level file that another tool wrote.
void noteSaves(const cli::SubcommandRun& run, std::span<const LevelEdit> saved,
               std::span<const SaveKind> kinds) {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (const auto note =
            saveNote(saved[i].loaded.level, kinds[i], {"read", "the import's", "as imported"}))
      run.note(*note);
  }
}

}  // namespace

std::size_t importBound(const storage::GameDirectory& game) {
  std::size_t files = 0;
  for (const std::string_view name : levelFileNames) files += fileSize(game, name);
  constexpr auto fullLists = static_cast<std::size_t>(levelCount) * maxMonsters;
  return bytesPerStoredByte * files +
         fullLists * (bytesPerStoredByte * console::maxAnswerLength + bytesPerRow) + marginBytes;
}

MonsterImportPlan planImport(const storage::GameDirectory& game, std::string_view input,
                             const cli::CommandLineChoice& choice) {
  MonsterImportPlan plan;
  const std::array<GivenNames, levelCount> given = givenNames(input, choice, plan);
  for (int level = 1; level <= levelCount; ++level)
    changeLevel(loadLevel(game, level), given[static_cast<std::size_t>(level - 1)], plan);
  return plan;
}

int runImport(const cli::SubcommandRun& run) {
  const std::string input = cli::readImportInput(run.choice.file, importBound(run.game));
  MonsterImportPlan plan = planImport(run.game, input, run.choice);
  if (plan.refusals.empty() && !plan.changed.empty() && !run.choice.dryRun) {
    // Backed up and planned afresh under one lock, on the levels as they are once every other
    // tool's save is done; the generation of the files before stays only when the save went
    // through.
    const storage::LockedGame locked = run.lockForSave();
    storage::SaveBackups backups = run.backUpBeforeSave(locked.lock, backUpLevelFilesBeforeSave,
                                                        storage::GenerationKind::import);
    plan = planImport(run.game, input, run.choice);
    if (plan.refusals.empty() && !plan.changed.empty()) {
      noteSaves(run, plan.changed, saveLevels(locked.lock, plan.changed, run.history()));
      if (const auto line = backups.keep(run.choice.kept())) run.note(*line);
    }
  }
  for (const std::string& refusal : plan.refusals) run.note(refusal);
  if (!plan.refusals.empty()) return refusedStatus;
  cli::ReportOutput output;
  output.write(changesText(plan, run.choice.dryRun));
  output.finish();
  return 0;
}

}  // namespace ordmon
