// The monsters of a level that differ between two of its states, by number: a name at the same
// number that differs is a rename; a number that only one side reaches is a monster added or
// removed. The diff of two generations and the change history both name a level's changes so.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "monster_list.h"

namespace ordmon {

// Views of the two lists' names (CP437): none before for a monster added, none after for one
// removed.
struct MonsterChange {
  int number = 0;
  std::optional<std::string_view> before;
  std::optional<std::string_view> after;
};

std::vector<MonsterChange> monsterChanges(const MonsterList& before, const MonsterList& after);

}  // namespace ordmon
