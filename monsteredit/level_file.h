// monsters.<level>: the count line (numberText of the count and a space), then one name per
// line, every line ended by CR LF.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "game_directory.h"
#include "game_lock.h"
#include "ordmon_state.h"
#include "start_backups.h"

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

// Sets levelFileName for the level and replaces the list with the file's names. A count
// below 0 gives an empty list; a count above maxMonsters stops with a FatalError naming the
// file, before the state is touched. Throws FatalError.
void loadMonsterLevel(OrdmonState& state, int level);

// Replaces the file levelFileName atomically with monsterCount and its names, under the lock.
// When another tool (or the game) has saved the level since it was loaded, the operator's
// additions and removals are made to the list as it is now, so that neither save is lost;
// a line on the console says so, and the result is true. Throws FatalError; the old file is
// then untouched.
bool saveMonsterLevel(OrdmonState& state, const storage::GameLock& lock);
// The same, taking the lock for the one save.
bool saveMonsterLevel(OrdmonState& state);

}  // namespace ordmon
