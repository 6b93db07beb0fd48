// The change history's entries of ORDEDIT's saves: one for each value of a record that a save
// changed, by the column export gives it, its values as export writes them.
#pragma once

#include <string_view>
#include <vector>

#include "history.h"
#include "save_journal.h"

namespace ordedit {

// The entries of record `number` going from `before` to `after` (whole records). The entry of
// an alias that changed carries `bbsName`, the name-list line's real name.
std::vector<storage::HistoryEntry> recordEntries(const storage::HistoryRun& run, long number,
                                                 std::string_view before, std::string_view after,
                                                 std::string_view bbsName);

// The entries of a restore's change of players.dat, record by record, up to the most one save
// logs; a record that one side lacks counts as blank there.
std::vector<storage::HistoryEntry> restoredPlayerEntries(
    const storage::HistoryRun& run, const std::vector<storage::FileChange>& changes);

}  // namespace ordedit
