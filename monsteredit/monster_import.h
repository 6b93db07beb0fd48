// ordmon import: an export given back, edited, as CSV or JSON lines: for each level, its whole
// list of names in order. What differs from the level goes through the editor's list rules
// (list_rules.h): a row whose name is not the one at its number renames it, rows past the
// last name add names, and a list cut short deletes from its end; all levels or none, as one
// save.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "game_directory.h"
#include "level_file.h"

namespace ordmon {

struct MonsterImportPlan {
  std::vector<LevelEdit> changed;                   // the levels whose list changes, in level order
  std::array<std::vector<long>, levelCount> rowOf;  // the row of each name given, by level
  std::vector<std::string> refusals;                // "row 7: name: reason"; none: all taken
};

// The most bytes an import of the level files may hold: six for each byte of the files (a
// character as UTF-8, in doubled quotes), room for every level's full list of the longest names
// the editor takes, and a margin.
std::size_t importBound(const storage::GameDirectory& game);

// Reads the rows of `input` (the form the choice names) against the level files as they are
// now. Rows go in the order export writes them: by level, each level's numbers from 1. Throws
// FatalError for a file that cannot be read.
MonsterImportPlan planImport(const storage::GameDirectory& game, std::string_view input,
                             const cli::CommandLineChoice& choice);

// As ordedit's import: prints each changed name, --dry-run writes nothing, else the level files
// are backed up as at a start and every changed level is saved in one save. Gives 0, or 1 when
// a row is refused (each refusal on standard error).
int runImport(const cli::SubcommandRun& run);

}  // namespace ordmon
