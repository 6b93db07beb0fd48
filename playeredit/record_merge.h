// The record a save writes when the game may have rewritten it since the edit screen loaded
// it: a three-way merge of the record as loaded, as the operator left it and as the file holds
// it now, field by field and, inside the status string, sub-field by sub-field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "player_record.h"

namespace ordedit {

// A field (or status sub-field) that the operator and the game both changed, to different
// values. The operator's value is the one saved.
struct MergeConflict {
  std::string_view field;  // its name in the record layout
  std::string gameValue;
  std::string savedValue;
};

struct MergedPlayer {
  PlayerRecord record;
  std::vector<MergeConflict> conflicts;  // in record order
};

// Each field is the operator's where `edited` differs from `loaded` and the game's (`now`)
// where not; two values are the same when they would be written the same. `edited` holds its
// status string packed. When `now` equals `loaded`, the result is written exactly as `edited`.
MergedPlayer mergePlayer(const PlayerRecord& loaded, const PlayerRecord& edited,
                         const PlayerRecord& now);

}  // namespace ordedit
