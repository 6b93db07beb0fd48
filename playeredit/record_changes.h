// The values of a player's record that differ between two of its states, by the names export
// gives them: each field, and the status string by its status values. Where none of those
// differs, the stored alive character (which the alive state may not tell apart) and then the
// status string itself say what did, so that no change of the record goes unnamed. The diff of
// two generations and the change history both name a record's changes this way.
#pragma once

#include <string_view>
#include <vector>

#include "player_record.h"

namespace ordedit {

// One record's values, kept from record to record so that loading the next allocates little.
struct LoadedRecord {
  PlayerRecord player;
  StatusFields status;
  void load(std::string_view record);
};

// A value that differs: views of the two loaded records' texts (CP437), and of the name.
struct FieldChange {
  std::string_view field;
  std::string_view before;
  std::string_view after;
};

std::vector<FieldChange> fieldChanges(const LoadedRecord& before, const LoadedRecord& after);

}  // namespace ordedit
