// The two sides of a diff subcommand: the backup generation WHEN names (the newest when none is
// given) and the files now, or two generations (WHEN and WHEN2), each a game directory that
// the programs' readers read as they read the game's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backup_generations.h"
#include "command_line.h"
#include "game_directory.h"

namespace cli {

struct DiffSide {
  std::string name;  // as the report names it: "backups/2024-05-01T03-15-42", "the files now"
  storage::GameDirectory game;
  std::optional<storage::Generation> generation;  // none: the files now

  // Whether the side has the program's file `file`: one that its generation lists (so that a
  // file removed meanwhile is an error, not an empty file), or anything at its name (what is
  // no regular file, a link in a generation among them, is refused when it is read). A file
  // the side lacks is no error: the diff reads it as empty.
  bool has(std::string_view file) const;
};

struct DiffSides {
  DiffSide before;
  DiffSide after;
};

// The sides that the run's WHEN and WHEN2 name, each chosen as restore chooses its
// generation. Throws base::FatalError naming a generation that is not there.
DiffSides diffSides(const SubcommandRun& run);

}  // namespace cli
