// The change history's entries of ORDMON's saves: one for each monster a save changed, added or
// removed, by level and number, its names as export writes them.
#pragma once

#include <vector>

#include "history.h"
#include "monster_list.h"
#include "save_journal.h"

namespace ordmon {

std::vector<storage::HistoryEntry> levelEntries(const storage::HistoryRun& run, int level,
                                                const MonsterList& before,
                                                const MonsterList& after);

// The entries of a restore's changes of the level files: a file that does not read as a level
// counts as one without monsters.
std::vector<storage::HistoryEntry> restoredLevelEntries(
    const storage::HistoryRun& run, const std::vector<storage::FileChange>& changes);

}  // namespace ordmon
