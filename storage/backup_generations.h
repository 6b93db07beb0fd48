// Backup generations: besides the backups beside the data files, each start copies the files it
// backs up into backups/<date-time>/ in the game directory and keeps the newest few, so that a
// second start never overwrites the only good copy; a set (or import) keeps one of the files as
// they were before its save, and a restore one of the files it replaces. A generation is
// listed, and put back whole.
//
// Each program keeps its own: a generation is the program's when it holds one of its files or
// its manifest (generation_manifest.h), and a program counts, prunes and removes only its own,
// and of them only its files. Nothing there is reached through a link: a link at backups/ or at
// a generation's name is refused, named, and left as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fatal_error.h"
#include "game_directory.h"
#include "game_lock.h"
#include "generation_manifest.h"
#include "generation_names.h"
#include "history.h"

namespace storage {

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

// A file the run that made a generation meant to keep, which is not in it as a regular file.
struct LackingFile {
  std::string name;
  std::string found;  // what stands at its name instead ("a directory"); empty: nothing
};

struct Generation {
  std::string name;                   // see generation_names.h
  std::vector<GenerationFile> files;  // in the order of the program's list
  GenerationKind kind = GenerationKind::unknown;
  // The files its manifest names (all the program's files when it has none that reads) that
  // it does not hold.
  std::vector<LackingFile> lacking = {};
};

// The program's generations in backups/, oldest first. Other entries there are not generations
// and are never touched. Throws base::FatalError for a link where a generation or backups/ should
// be.
std::vector<Generation> listGenerations(const GameDirectory& game, const ProgramFiles& program);

// A generation of the files as they are before a run changes them, made under the run's lock:
// the program's files that are in the game directory are copied into it, with its manifest,
// and it appears whole under its name or not at all. When the files are as in the program's
// newest generation, none is made and that one stands for them. `shared`: backups this run has
// just made of the files, each a new file under its name that no later write goes into; the
// generation takes their bytes as a second name of the backup rather than a copy of its own,
// where the game directory allows (not where its sticky bit keeps other operators from
// replacing the backup).
//
// A run that saves makes it before its save, so that a kill during the save leaves it, and
// keeps it once the save went through; a save that fails or is refused leaves it unkept, and
// the generation goes again (whole, as a prune removes one). The prune waits for keep(), so
// that a run that writes nothing costs no older generation either. Everything runs under the
// lock, which must outlive this.
class GenerationBeforeSave {
 public:
  GenerationBeforeSave() = default;  // none
  // Throws base::FatalError, with no generation of this run left in backups/.
  GenerationBeforeSave(const GameLock& lock, GenerationKind kind,
                       std::span<const BackupCopy> shared = {});
  GenerationBeforeSave(GenerationBeforeSave&& other) noexcept;
  GenerationBeforeSave& operator=(GenerationBeforeSave&& other) noexcept;
  GenerationBeforeSave(const GenerationBeforeSave&) = delete;
  GenerationBeforeSave& operator=(const GenerationBeforeSave&) = delete;
  ~GenerationBeforeSave();  // removes the generation it made, unless kept

  // The run's change went through: the generation stays, and the program's generations beyond
  // `kept` go. Gives the error that stopped the prune, if any.
  std::optional<base::FatalError> keep(const KeptGenerations& kept);
  // The generation that holds the files as they were: the one made, or the newest that they
  // were as; empty when there were no files to keep.
  const std::string& name() const { return name_; }

 private:
  void drop() noexcept;

  const GameLock* lock_ = nullptr;
  std::string name_;
  bool made_ = false;  // by this run, and not kept yet
};

// A generation kept at once, as a start keeps one: made as above, then the program's beyond
// `kept` removed. Gives the generation of the files as they are. Run under the lock. Throws
// base::FatalError.
Generation makeGeneration(const GameLock& lock, GenerationKind kind, const KeptGenerations& kept,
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
  std::string bytes;  // the generation's copy, as read for the plan
};

// What putting `generation` back would do to each of the files it holds, with their copies'
// bytes: the very bytes a check of them sees are the ones restoreGeneration writes.
std::vector<RestoreStep> planRestore(const GameDirectory& game, const Generation& generation);

struct RestoreOutcome {
  std::string before;  // the generation of the files as they were
  std::optional<base::FatalError> pruneFailure;
};

// Puts back the files that `changes` (steps of planRestore that change something) name: first
// the files as they are now become a new generation (or are the newest already), then all of
// them are written as one save, all or none, then the program's generations beyond `kept` go,
// the one before the restore counted as the newest. Run under the lock. Throws
// base::FatalError, with no generation of the restore left. The history's entries of the save,
// `entriesOf` the changes, are written with it.
RestoreOutcome restoreGeneration(const GameLock& lock, std::vector<RestoreStep> changes,
                                 const KeptGenerations& kept, const HistoryRun& run,
                                 EntriesOfChanges entriesOf);

}  // namespace storage
