// ordmon set: one change to one level's monsters from a script, by the rules of the editor's
// add, delete and edit commands and through its save.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "game_directory.h"
#include "level_file.h"
#include "monster_list.h"

namespace ordmon {

struct LevelChange {
  LoadedLevel loaded;                  // the level as loaded
  MonsterList after;                   // as changed; as loaded when refused
  std::optional<std::string> refusal;  // the level is then as loaded
};

// LEVEL add NAME..., LEVEL delete NUMBER or LEVEL rename NUMBER NAME: loads the level and
// changes its list. Names are UTF-8, held as their CP437 bytes. Throws FatalError for
// arguments that are none of these.
LevelChange changeLevel(const storage::GameDirectory& game,
                        const std::vector<std::string>& arguments);

// Prints the level's names before and after; --dry-run writes nothing, else the level files
// are backed up as at a start and the level saved as the editor saves it. Gives 0, or 1 when
// the change was refused.
int runSet(const cli::SubcommandRun& run);

}  // namespace ordmon
