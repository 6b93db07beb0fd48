// monsters.<level>: the count line (numberText of the count and a space), then one name per
// line, every line ended by CR LF.
#pragma once

#include <optional>
#include <string>

#include "ordmon_state.h"

namespace ordmon {

// How many names a count read from a file asks for: a fraction is cut off, a negative count
// is none; nothing for a count above maxMonsters (or one that is not a number).
std::optional<int> namesForCount(float count);

// The level number as it appears in the file name: "1" to "12".
std::string levelText(int level);
std::string levelFileNameFor(const std::string& gameDirectory, int level);

// Sets levelFileName for the level and replaces the list with the file's names. A count
// below 0 gives an empty list; a count above maxMonsters stops with a FatalError naming the
// file, before the state is touched. Throws FatalError.
void loadMonsterLevel(OrdmonState& state, int level);

// Replaces the file levelFileName atomically with monsterCount and its names. Throws
// FatalError; the old file is then untouched.
void saveMonsterLevel(const OrdmonState& state);

}  // namespace ordmon
