// The monster names of one level, as the editor holds them.
#pragma once

#include <array>
#include <string>

namespace ordmon {

inline constexpr int maxMonsters = 60;
inline constexpr int levelCount = 12;

// Entries 1 to monsterCount are names[0 .. monsterCount-1]. Entries above monsterCount may
// still hold old names; they are never shown or saved.
struct MonsterList {
  std::array<std::string, maxMonsters> names;
  int monsterCount = 0;
};

}  // namespace ordmon
