#include "monster_set.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "fatal_error.h"
#include "game_lock.h"
#include "level_file.h"
#include "list_rules.h"
#include "numbers.h"
#include "ordmon.h"
#include "report_output.h"
#include "save_changes.h"
#include "usage.h"
#include "utf8.h"

namespace ordmon {

namespace {

constexpr int refusedStatus = 1;
const std::string where = "set";

[[noreturn]] void badArguments(const std::string& message) {
  throw base::FatalError(message +
                             " (give LEVEL add NAME..., LEVEL delete NUMBER or "
                             "LEVEL rename NUMBER NAME)",
                         where);
}

int levelOf(const std::string& text) {
  for (int level = 1; level <= levelCount; ++level)
    if (text == levelText(level)) return level;
  badArguments("No level " + text + " (1 to " + std::to_string(levelCount) + ")");
}

// A number as the editor's questions read it; nothing when it is none.
std::optional<float> numberOf(const std::string& text) {
  const text::ParsedNumber number = text::parseNumber(text);
  if (number.status != text::NumberStatus::ok) return std::nullopt;
  return number.value;
}

struct Operation {
  std::string_view name;
  std::size_t arguments;  // after the operation's name; 0 for one or more
  std::optional<std::string> (*apply)(MonsterList& list, const std::vector<std::string>& values);
};

// The list the rule gave, taken into `list`; or the rule's refusal.
std::optional<std::string> taken(MonsterList& list, ListVerdict verdict) {
  if (!verdict.accepted()) return verdict.refusal;
  list = std::move(verdict.stored);
  return std::nullopt;
}

std::optional<std::string> addNames(MonsterList& list, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (auto refusal = taken(list, addMonster(list, name))) return name + ": " + *refusal;
  return std::nullopt;
}

std::optional<std::string> deleteNumber(MonsterList& list, const std::vector<std::string>& values) {
  const auto number = numberOf(values[0]);
  if (!number) return values[0] + ": Not a number.";
  return taken(list, deleteMonster(list, *number));
}

std::optional<std::string> renameNumber(MonsterList& list, const std::vector<std::string>& values) {
  const auto number = numberOf(values[0]);
  if (!number) return values[0] + ": Not a number.";
  return taken(list, renameMonster(list, *number, values[1]));
}

constexpr std::array<Operation, 3> operations{{
    {"add", 0, addNames},
    {"delete", 1, deleteNumber},
    {"rename", 2, renameNumber},
}};

// What set says after a save, by what the save found in the file: a line that follows the
// file's name. A save of the file as loaded says nothing.
struct SaveNote {
  SaveKind kind;
  std::string_view text;
};
constexpr std::array<SaveNote, 2> saveNotes{{
    {SaveKind::merged, " changed since it was loaded: your changes were made to it as it is now."},
    {SaveKind::overUnreadable,
     " changed since it was loaded and no longer reads as a level: saved as given."},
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
  const int level = levelOf(arguments[0]);
  const Operation* operation = nullptr;
  for (const Operation& candidate : operations)
    if (candidate.name == arguments[1]) operation = &candidate;
  if (!operation) badArguments("No operation " + arguments[1]);
  const std::size_t given = arguments.size() - 2;
  if (operation->arguments == 0 ? given == 0 : given != operation->arguments)
    badArguments("Wrong number of arguments for " + arguments[1]);
  LevelChange change{loadLevel(game, level), {}, std::nullopt};
  change.after = change.loaded.names;
  std::vector<std::string> values;
  for (std::size_t i = 2; i < arguments.size() && !change.refusal; ++i) {
    if (auto bytes = text::cp437FromUtf8(arguments[i]))
      values.push_back(std::move(*bytes));
    else
      change.refusal = arguments[i] + ": holds a character that code page 437 has no glyph for";
  }
  if (!change.refusal) change.refusal = operation->apply(change.after, values);
  if (change.refusal) change.after = change.loaded.names;
  return change;
}

int runSet(const cli::SubcommandRun& run) {
  LevelChange change = changeLevel(run.game, run.choice.arguments);
  std::optional<storage::LockedGame> locked;
  if (!change.refusal && !run.choice.dryRun) {
    // Backed up as at a start, then changed afresh under the lock: on the level as it is once
    // every other tool's save is done.
    for (const std::string& line : backUpLevelFiles(run.game, run.choice.keep).lines)
      run.note(line);
    locked.emplace(storage::lockForSaving(run.game, monsterFiles));
    for (const std::string& line : locked->recovered) run.note(line);
    change = changeLevel(run.game, run.choice.arguments);
  }
  if (change.refusal) {
    std::fprintf(stderr, "%s set: %s\n", info.name, change.refusal->c_str());
    return refusedStatus;
  }
  std::string text = "monsters." + levelText(change.loaded.level) + " before:\n";
  appendNames(text, change.loaded.names);
  text += run.choice.dryRun ? "after (dry run, nothing written):\n" : "after:\n";
  appendNames(text, change.after);
  if (locked) {
    const LevelSave saved = saveLevel(locked->lock, change.loaded, change.after);
    for (const SaveNote& note : saveNotes)
      if (note.kind == saved.kind)
        run.note(std::string(levelFileName(change.loaded.level)) + std::string(note.text));
    if (saved.failure) throw *saved.failure;
  }
  cli::ReportOutput output;
  output.write(text);
  output.finish();
  return 0;
}

}  // namespace ordmon
