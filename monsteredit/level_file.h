// monsters.<level>: the count line (numberText of the count and a space), then one name per
// line, every line ended by CR LF. A level is read into a value and saved from values; nothing
// here prints or waits: the screen and the subcommands show what it gives.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fatal_error.h"
#include "game_directory.h"
#include "game_lock.h"
#include "history.h"
#include "monster_list.h"
#include "start_backups.h"
#include "verdict.h"

namespace ordmon {

// How many names a count read from a file asks for: a fraction is cut off, a negative count
// is none; nothing for a count above maxMonsters (or one that is not a number).
std::optional<int> namesForCount(float count);

// The level files, monsters.1 to monsters.12: the only files the monster editor's saves,
// journals and backup generations name.
inline constexpr std::array<std::string_view, levelCount> levelFileNames{
    "monsters.1", "monsters.2", "monsters.3", "monsters.4",  "monsters.5",  "monsters.6",
    "monsters.7", "monsters.8", "monsters.9", "monsters.10", "monsters.11", "monsters.12"};
inline constexpr storage::ProgramFiles monsterFiles{"ordmon", levelFileNames};
// Each level file and the backup a start copies it to.
inline constexpr std::array<storage::BackupCopy, levelCount> levelBackups{{
    {"monsters.1", "monsters.1a"},
    {"monsters.2", "monsters.2a"},
    {"monsters.3", "monsters.3a"},
    {"monsters.4", "monsters.4a"},
    {"monsters.5", "monsters.5a"},
    {"monsters.6", "monsters.6a"},
    {"monsters.7", "monsters.7a"},
    {"monsters.8", "monsters.8a"},
    {"monsters.9", "monsters.9a"},
    {"monsters.10", "monsters.10a"},
    {"monsters.11", "monsters.11a"},
    {"monsters.12", "monsters.12a"},
}};

// The level number as it appears in the file name: "1" to "12".
std::string levelText(int level);
std::string_view levelFileName(int level);  // "monsters.3"
// The level a text names, written as levelText writes it ("3", not "03" or "3.0"), or the
// refusal.
text::Verdict<int> levelNamed(std::string_view text);

// A level as read from its file.
struct LoadedLevel {
  int level = 0;      // 1 to levelCount; 0 for none loaded
  MonsterList names;  // as the editor holds them
  std::string bytes;  // the file as read, to tell whether another tool saved it since
};

// The list that a level file's bytes hold, or nothing when they read as no level; `shown`
// names the file.
std::optional<MonsterList> listIn(const std::string& bytes, const std::string& shown);

// A count below 0 gives an empty list; a count above maxMonsters stops with a FatalError
// naming the file. Throws FatalError.
LoadedLevel loadLevel(const storage::GameDirectory& game, int level);

// What a save found in the file it replaced.
enum class SaveKind {
  asGiven,         // what was loaded (or the save failed before it looked): the list as given
  merged,          // another tool's save: the changes made to the loaded list, made to its list
  overUnreadable,  // another tool's file that reads as no level: the list as given
};

// How a save's note names its sides: when the list was taken ("loaded", "read"), whose changes
// were made to another tool's save ("your", "the import's"), and the list saved over a file that
// reads as no level ("as on the screen").
struct SaveWords {
  std::string_view taken;
  std::string_view whose;
  std::string_view given;
};
// What a save found in the level file, as a line for the operator ("monsters.3 changed since it
// was loaded: your changes were made to it as it is now."); nothing for a file as it was taken.
std::optional<std::string> saveNote(int level, SaveKind kind, const SaveWords& words);

// A save's outcome. Nothing is written when it failed; the file is then as it was, and `kind`
// says how far the save had come (a merge is made before the write that fails).
struct LevelSave {
  // What the recovery made first under the lock did: a line for each interrupted save.
  std::vector<std::string> recovered;
  SaveKind kind = SaveKind::asGiven;
  LoadedLevel saved;                        // the level as the file now holds it
  std::optional<base::FatalError> failure;  // why nothing was saved
};

// Replaces the level file of `loaded.level` atomically with `list`, under the lock. When the
// file no longer holds `loaded.bytes`, the additions and removals that made `list` from
// `loaded.names` are made to the list the file holds now instead (mergedLists), so that
// neither save is lost; a merge that would hold more than maxMonsters names is a failure.
// Each monster the save changes is an entry of the change history, of `run`, in the same
// transaction.
LevelSave saveLevel(const storage::GameLock& lock, const LoadedLevel& loaded,
                    const MonsterList& list, const storage::HistoryRun& run);
// The same, taking the lock for the one save: its recovery's lines come with the outcome.
LevelSave saveLevel(const storage::GameDirectory& game, const LoadedLevel& loaded,
                    const MonsterList& list, const storage::HistoryRun& run);

// Several levels as one save (import): each level's change planned as saveLevel plans it, then
// all of them written or none. Gives what each save found, in their order. Throws FatalError,
// with every file as it was.
struct LevelEdit {
  LoadedLevel loaded;
  MonsterList list;
};
std::vector<SaveKind> saveLevels(const storage::GameLock& lock, std::span<const LevelEdit> edits,
                                 const storage::HistoryRun& run);

}  // namespace ordmon
