// Backup generations: besides the backups beside the data files, each start copies the files it
// backs up into backups/<date-time>/ in the game directory and keeps the newest few, so that a
// second start never overwrites the only good copy. A generation is listed, and put back whole.
//
// Each program keeps its own: a generation is the program's when it holds one of its files,
// and a program counts, prunes and removes only its own, and of them only its files. Nothing
// there is reached through a link: a link at backups/ or at a generation's name is refused,
// named, and left as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game_directory.h"
#include "game_lock.h"

namespace storage {

inline constexpr int defaultKeptGenerations = 10;
inline constexpr int maxKeptGenerations = 999;
inline constexpr std::string_view generationsDirectory = "backups";

// A data file and the backup a start copies it to.
struct BackupCopy {
  std::string_view data;
  std::string_view backup;
};

struct GenerationFile {
  std::string name;
  std::uintmax_t size = 0;
};

// A generation is named for the local date and time it was made ("2024-05-01T03-15-42"), with
// ".2", ".3" ... after a second one in the same second.
struct Generation {
  std::string name;
  std::vector<GenerationFile> files;  // in the order of the program's list
};

// The program's generations in backups/, oldest first. Other entries there are not generations
// and are never touched. Throws base::FatalError for a link where a generation or backups/ should
// be.
std::vector<Generation> listGenerations(const GameDirectory& game, const ProgramFiles& program);

// Copies the program's files that are in the game directory into a new generation, which
// appears whole or not at all, then removes the program's oldest generations beyond `keep`
// (never `spared`). When the files are as in the program's newest generation, none is made
// and that one is given. `shared`: backups this run has just made of the files, each a new
// file under its name that no later write goes into; the generation takes their bytes as a
// second name of the backup rather than a copy of its own, where the game directory allows
// (not where its sticky bit keeps other operators from replacing the backup). Run under the
// lock. Throws base::FatalError.
Generation makeGeneration(const GameLock& lock, int keep, const std::string& spared = {},
                          std::span<const BackupCopy> shared = {});

// The generation that `when` names: the newest when it is empty, else the one of that name, or
// the only one whose name starts with it. Throws base::FatalError naming the problem.
const Generation& chooseGeneration(const GameDirectory& game,
                                   const std::vector<Generation>& generations,
                                   const std::string& when);

// The generation's directory as a game directory of its own, for the programs' readers: its
// text is the game's and "backups/NAME/", and nothing there is followed (a link at backups/ or
// at the generation's name is refused, named; one at a file's name is not a regular file). A
// file of the generation is one that `generation` lists. Throws base::FatalError.
GameDirectory generationDirectory(const GameDirectory& game, const Generation& generation);

enum class RestoreChange { unchanged, replaced, created };

struct RestoreStep {
  std::string name;
  RestoreChange change = RestoreChange::unchanged;
  std::optional<std::uintmax_t> sizeNow;  // none: the data file is not there
  std::uintmax_t sizeInGeneration = 0;
};

// What putting `generation` back would do to each of its files.
std::vector<RestoreStep> planRestore(const GameDirectory& game, const Generation& generation);

// Puts back the files that `changes` (steps of planRestore that change something) name: first
// the files as they are now become a new generation (or are the newest already), then all of
// them are written as one save, all or none. Gives the generation of the files as they were.
// Run under the lock. Throws base::FatalError.
Generation restoreGeneration(const GameLock& lock, const Generation& generation,
                             std::span<const RestoreStep> changes, int keep);

}  // namespace storage
