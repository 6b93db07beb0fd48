// The monster editor's state: the level being edited and the command state, for the whole run.
#pragma once

#include <array>
#include <string>

#include "game_directory.h"

namespace ordmon {

inline constexpr int maxMonsters = 60;
inline constexpr int levelCount = 12;

// The monster names of one level: entries 1 to monsterCount are names[0 .. monsterCount-1].
// Entries above monsterCount may still hold old names; they are never shown or saved.
struct MonsterList {
  std::array<std::string, maxMonsters> names;
  int monsterCount = 0;
};

struct OrdmonState {
  storage::GameDirectory game;
  MonsterList monsters;
  int currentLevel = 1;        // 1 to levelCount
  std::string levelFileName;   // the file last loaded ("monsters.3"); saving always writes here
  MonsterList loadedMonsters;  // the list as loaded, to keep what another tool saved meanwhile
  std::string loadedBytes;     // the file as loaded
  // The last command key as read: one character, or NUL + scan code for an extended key.
  // ">" at start, so that the first cycle loads level 1.
  std::string commandKey = ">";
  bool listChanged = false;  // cleared only by the save question
};

}  // namespace ordmon
