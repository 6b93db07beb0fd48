// ordmon set: one change to one level's monsters from a script, by the rules of the editor's
// add, delete and edit commands and through its save.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "game_directory.h"
#include "level_file.h"
#include "monster_list.h"

namespace ordmon {

struct LevelChange {
  LoadedLevel loaded;                 // the level as loaded
  MonsterList after;                  // as changed; as loaded when a value was refused
  std::vector<std::string> refusals;  // one for each value refused: all the values or none
};

// LEVEL add NAME..., LEVEL delete NUMBER or LEVEL rename NUMBER NAME: loads the level and
// changes its list, value by value, each by the rule of its command. Names are UTF-8, held as
// their CP437 bytes. Throws FatalError for arguments that are none of these (a level that
// levelNamed refuses among them).
LevelChange changeLevel(const storage::GameDirectory& game,
                        const std::vector<std::string>& arguments);

// Prints the level's names before and after; --dry-run writes nothing, else the level files
// are backed up as at a start and the level saved as the editor saves it. Gives 0, or 1 when
// a value was refused, after a line on standard error for each.
int runSet(const cli::SubcommandRun& run);

}  // namespace ordmon
