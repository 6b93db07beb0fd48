/*
 * Compares two lists number by number, up to the longer one's count, and keeps the numbers whose
 * names differ.
 */
#include "monster_changes.h"

#include <algorithm>

namespace ordmon {

std::vector<MonsterChange> monsterChanges(const MonsterList& before, const MonsterList& after) {
  const auto nameAt = [](const MonsterList& list, int number) -> std::optional<std::string_view> {
    // No name differs even from an empty one, so an added monster with an empty name still shows.
    if (number > list.monsterCount) return std::nullopt;
    return list.names[static_cast<std::size_t>(number - 1)];
  };
  std::vector<MonsterChange> changes;
  for (int number = 1; number <= std::max(before.monsterCount, after.monsterCount); ++number) {
    MonsterChange change{number, nameAt(before, number), nameAt(after, number)};
    if (change.before != change.after) changes.push_back(change);
  }
  return changes;
}

}  // namespace ordmon
