#include "monster_set.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "fatal_error.h"
#include "game_lock.h"
#include "level_file.h"
#include "list_rules.h"
#include "numbers.h"
#include "ordmon.h"
#include "report_output.h"
#include "save_changes.h"
#include "start_backups.h"
#include "utf8.h"

namespace ordmon {

namespace {

constexpr int refusedStatus = 1;
const std::string where = "set";

[[noreturn]] void badArguments(const std::string& message) {
  throw base::FatalError(
      message + ": give LEVEL add NAME..., LEVEL delete NUMBER or LEVEL rename NUMBER NAME", where);
}

// An error as a line of its own: its message, after the file it met when the message does not
// name that file already. The file is the one in the error's place, "operation(file)" as
// base::locationOf writes it; a place without one adds nothing.
std::string inWords(const base::FatalError& error) {
  std::string message = error.what();
  const std::string& place = error.where;
  const std::size_t open = place.find('(');
  if (open == std::string::npos || !place.ends_with(')')) return message;
  const std::string file = place.substr(open + 1, place.size() - open - 2);
  if (file.empty() || message.find(file) != std::string::npos) return message;
  return file + ": " + message;
}

// An argument's CP437 bytes, or nothing and its refusal.
std::optional<std::string> bytesOf(const std::string& argument, LevelChange& change) {
  auto bytes = text::cp437FromUtf8(argument);
  if (!bytes)
    change.refusals.push_back(argument + ": holds a character that code page 437 has no glyph for");
  return bytes;
}

// A number as the editor's questions read it, or nothing and its refusal.
std::optional<float> numberOf(const std::string& argument, LevelChange& change) {
  const text::ParsedNumber number = text::parseNumber(argument);
  if (number.status == text::NumberStatus::ok) return number.value;
  change.refusals.push_back(argument + ": Not a number.");
  return std::nullopt;
}

// The list a rule gave becomes the changed list; a refusal is kept, after `refused` (the
// argument it names, when its reason does not say).
void take(ListVerdict verdict, LevelChange& change, const std::string& refused = {}) {
  if (verdict.accepted())
    change.after = std::move(verdict.stored);
  else
    change.refusals.push_back(refused.empty() ? verdict.refusal : refused + ": " + verdict.refusal);
}

// Each operation takes its values one by one, into change.after, and goes on past a refused
// one, so that every refusal is reported.
struct Operation {
  std::string_view name;
  std::size_t arguments;  // after the operation's name; 0 for one or more
  void (*apply)(const std::vector<std::string>& values, LevelChange& change);
};

void addNames(const std::vector<std::string>& names, LevelChange& change) {
  for (const std::string& name : names)
    if (const auto bytes = bytesOf(name, change))
      take(addGivenMonster(change.after, *bytes), change, name);
}

void deleteNumber(const std::vector<std::string>& values, LevelChange& change) {
  if (const auto number = numberOf(values[0], change))
    take(deleteMonster(change.after, *number), change);
}

void renameNumber(const std::vector<std::string>& values, LevelChange& change) {
  const auto number = numberOf(values[0], change);
  const auto name = bytesOf(values[1], change);
  if (number && name) take(renameToGivenName(change.after, *number, *name), change);
}

constexpr std::array<Operation, 3> operations{{
    {"add", 0, addNames},
    {"delete", 1, deleteNumber},
    {"rename", 2, renameNumber},
}};

void appendNames(std::string& out, const MonsterList& list) {
  for (int number = 1; number <= list.monsterCount; ++number)
    out += "  " + std::to_string(number) + ": " +
           text::utf8FromCp437(list.names[static_cast<std::size_t>(number - 1)]) + "\n";
}

}  // namespace

LevelChange changeLevel(const storage::GameDirectory& game,
                        const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) badArguments("Too few arguments");
  const text::Verdict<int> level = levelNamed(arguments[0]);
  if (!level.accepted()) badArguments(level.refusal);
  const Operation* operation = nullptr;
  for (const Operation& candidate : operations)
    if (candidate.name == arguments[1]) operation = &candidate;
  if (!operation) badArguments("No operation " + arguments[1]);
  const std::vector<std::string> values(arguments.begin() + 2, arguments.end());
  if (operation->arguments == 0 ? values.empty() : values.size() != operation->arguments)
    badArguments("Wrong number of arguments for " + arguments[1]);
  LevelChange change{loadLevel(game, level.stored), {}, {}};
  change.after = change.loaded.names;
  operation->apply(values, change);
  if (!change.refusals.empty()) change.after = change.loaded.names;
  return change;
}

namespace {

bool sameNames(const MonsterList& a, const MonsterList& b) {
  return a.monsterCount == b.monsterCount &&
         std::equal(a.names.begin(), a.names.begin() + a.monsterCount, b.names.begin());
}

// The level before and after, as set prints it.
std::string changeText(const LevelChange& change, bool dryRun) {
  std::string text = "monsters." + levelText(change.loaded.level) + " before:\n";
  appendNames(text, change.loaded.names);
  text += dryRun ? "after (dry run, nothing written):\n" : "after:\n";
  appendNames(text, change.after);
  return text;
}

int reportChange(const cli::SubcommandRun& run, const LevelChange& change) {
  for (const std::string& refusal : change.refusals) run.note(refusal);
  if (!change.refusals.empty()) return refusedStatus;
  cli::ReportOutput output;
  output.write(changeText(change, run.choice.dryRun));
  output.finish();
  return 0;
}

// Backed up as at a start and changed afresh, all under one lock: on the level as it is once
// every other tool's save is done. The generation of the files before the save stays only when
// the save went through.
int saveChange(const cli::SubcommandRun& run) {
  const storage::LockedGame locked = run.lockForSave();
  storage::SaveBackups backups =
      run.backUpBeforeSave(locked.lock, backUpLevelFilesBeforeSave, storage::GenerationKind::set);
  const LevelChange change = changeLevel(run.game, run.choice.arguments);
  if (!change.refusals.empty() || sameNames(change.loaded.names, change.after))
    return reportChange(run, change);
  const LevelSave saved = saveLevel(locked.lock, change.loaded, change.after, run.history());
  if (const auto note = saveNote(change.loaded.level, saved.kind, {"loaded", "your", "as given"}))
    run.note(*note);
  if (saved.failure) throw *saved.failure;
  if (const auto line = backups.keep(run.choice.kept())) run.note(*line);
  return reportChange(run, change);
}

// The change, saved unless a value is refused, it changes nothing or it is a dry run.
int setLevel(const cli::SubcommandRun& run) {
  const LevelChange change = changeLevel(run.game, run.choice.arguments);
  if (change.refusals.empty() && !sameNames(change.loaded.names, change.after) &&
      !run.choice.dryRun)
    return saveChange(run);
  return reportChange(run, change);
}

}  // namespace

// Every line it says is whole, after "ordmon set: ": a refusal, a note, or the error it stops on.
int runSet(const cli::SubcommandRun& run) {
  try {
    return setLevel(run);
  } catch (const base::FatalError& error) {
    run.note(inWords(error));
    return cli::subcommandErrorStatus;
  }
}

}  // namespace ordmon
