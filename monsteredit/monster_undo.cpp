/*
 * Takes back recorded monster changes, one entry at a time, on a level's list as its file holds it
 * now. LevelUndo loads the level when it is constructed; take then checks an entry and changes
 * only list_ in memory, and save passes the loaded and the changed list to saveLevel. Each entry
 * is judged on the list the ones taken before it left, which is why the order of the entries
 * matters. The run itself is driven by cli::runUndoOf, to which runUndo gives this class, the
 * level of an entry and the backup function.
 */
#include "monster_undo.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fatal_error.h"
#include "level_file.h"
#include "list_rules.h"
#include "ordmon.h"
#include "utf8.h"

namespace ordmon {

namespace {

const std::string where = "undo";

std::string shortId(const storage::HistoryEntry& entry) {
  return entry.id.substr(0, storage::shownIdLength);
}

std::string shownName(const std::optional<std::string>& utf8) {
  return utf8 ? cli::shownText(*utf8) : "(none)";
}

// A name of the history as the level holds it (CP437), or nothing for none. Throws FatalError
// for a name that the editor's questions could not have given.
std::optional<std::string> nameOf(const storage::HistoryEntry& entry,
                                  const std::optional<std::string>& utf8) {
  if (!utf8) return std::nullopt;
  auto cp437 = text::cp437FromUtf8(*utf8);
  // A name that has no CP437 form counts as refused too, so typedNameRefusal is called on
  // converted bytes only and both cases end in the throw below.
  const auto refusal = cp437 ? typedNameRefusal(*cp437) : std::optional<std::string>("");
  if (refusal)
    throw base::FatalError(
        shortId(entry) + ": the name " + cli::shownText(*utf8) + " cannot be put back: " + *refusal,
        where);
  return cp437;
}

// The undo of one level's entries, newest first, on the level as its file holds it now.
class LevelUndo {
 public:
  LevelUndo(const cli::SubcommandRun& run, long level)
      : run_(run), loaded_(loadLevel(run.game, static_cast<int>(level))), list_(loaded_.names) {}

  void take(const storage::HistoryEntry& entry) {
    const int number = entry.number;
    // Both names are converted before anything is touched, so a throw here leaves the list as the
    // earlier entries made it.
    const auto made = nameOf(entry, entry.newValue);
    const auto old = nameOf(entry, entry.oldValue);
    const auto now = number <= list_.monsterCount
                         ? std::optional(list_.names[static_cast<std::size_t>(number - 1)])
                         : std::nullopt;
    const std::string place =
        std::string(levelFileName(loaded_.level)) + " number " + std::to_string(number);
    // With neither an old name nor a current one there is nothing to put back or take out.
    const bool fits = old.has_value() || now.has_value();
    // A name may go in at most one past the end: with 4 monsters number 5 is appended, while
    // number 6 would leave a gap.
    const bool room = !old || number <= list_.monsterCount + 1;
    // --force overrides only a name that differs; an entry that fails fits or room stays a
    // conflict, so the note offers --force only when both hold.
    if ((now != made && !run_.choice.force) || !fits || !room) {
      run_.note(shortId(entry) + ": " + place + " is " + shownUtf8(now) + " now, not " +
                shownName(entry.newValue) + ": left as it is" +
                (room && fits ? " (--force puts " + shownName(entry.oldValue) + " back)" : ""));
      ++conflicts_;
      return;
    }
    put(number, old);
    lines_.push_back(shortId(entry) + ": " + place + " " + shownUtf8(now) + " -> " +
                     shownName(entry.oldValue));
  }

  int conflicts() const { return conflicts_; }
  // True once an entry was taken, even if the entries together bring the list back to what was
  // loaded.
  bool changes() const { return !lines_.empty(); }
  const std::vector<std::string>& lines() const { return lines_; }

  bool save(const storage::GameLock& lock, const storage::HistoryRun& history) const {
    const LevelSave saved = saveLevel(lock, loaded_, list_, history);
    if (saved.failure) throw *saved.failure;
    return true;
  }

 private:
  static std::string shownUtf8(const std::optional<std::string>& cp437) {
    return cp437 ? cli::shownText(text::utf8FromCp437(*cp437)) : "(none)";
  }

  // The name back at its number; none takes the monster out, the ones after it moving up.
  void put(int number, const std::optional<std::string>& name) {
    auto& names = list_.names;
    const auto at = static_cast<std::size_t>(number - 1);
    if (!name) {
      // Needs a number within the list, which fits ensures in take. Taking out 2 of 4 moves
      // entries 3 and 4 to 2 and 3, and the count drops to 3.
      std::move(names.begin() + at + 1, names.begin() + list_.monsterCount, names.begin() + at);
      --list_.monsterCount;
      return;
    }
    if (number > list_.monsterCount) ++list_.monsterCount;
    names[at] = *name;
  }

  const cli::SubcommandRun& run_;
  // Must stay declared before list_, which is initialised from loaded_.names.
  LoadedLevel loaded_;
  MonsterList list_;
  std::vector<std::string> lines_;
  int conflicts_ = 0;
};

long levelOf(const storage::HistoryEntry& entry) {
  return entry.level;
}

bool aboutLevel(const storage::HistoryEntry& entry, std::string_view argument) {
  const text::Verdict<int> level = levelNamed(argument);
  if (!level.accepted()) throw base::FatalError(level.refusal, "log");
  return entry.level == level.stored;
}

std::string monsterChange(const storage::HistoryEntry& entry) {
  return "level " + std::to_string(entry.level) + " number " + std::to_string(entry.number) + " " +
         shownName(entry.oldValue) + " -> " + shownName(entry.newValue);
}

}  // namespace

const cli::HistoryLog monsterLog{"LEVEL", aboutLevel, monsterChange};

int runUndo(const cli::SubcommandRun& run) {
  return cli::runUndoOf<LevelUndo>(run, levelOf, backUpLevelFilesBeforeSave);
}

}  // namespace ordmon
