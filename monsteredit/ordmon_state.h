// The monster editor's state: the level being edited and the command state, for the whole run.
#pragma once

#include <string>

#include "game_directory.h"
#include "level_file.h"
#include "monster_list.h"

namespace ordmon {

struct OrdmonState {
  storage::GameDirectory game;
  MonsterList monsters;  // as on the screen
  int currentLevel = 1;  // 1 to levelCount
  // The level last loaded, as loaded (or as last saved): saving always writes its file, and
  // keeps what another tool saved there meanwhile.
  LoadedLevel loaded;
  // The last command key as read: one character, or NUL + scan code for an extended key.
  // ">" at start, so that the first cycle loads level 1.
  std::string commandKey = ">";
  bool listChanged = false;  // cleared only by the save question
};

}  // namespace ordmon
