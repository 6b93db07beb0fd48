// The check of a crash state: laid out as a game directory of its own, taken up by the run that
// comes next, and held to what a power cut must never break.
//
// - Each program's files are all as before the sequence or all as after it, together (the name
//   list with the record; the twelve levels), and so is the change history: no entry of a
//   change that was not made, no change without its entries. Every other file of the game
//   directory (a backup beside the files) is old or new whole.
// - No save journal is left once the next run has been, and its check finds the files clean.
// - Every backup generation listed is whole: as before the sequence, or as it made it.
// - No file that the sequence does not write has changed.
// - Once the sequence's last call has returned, nothing it did is lost: a cut then leaves the
//   files exactly as it did.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "crash_states.h"
#include "file_tree.h"
#include "save_sequences.h"

namespace crash {

// Writes the state as the game directory `game`. A save journal there names its files by the
// identities they had in the recorded run: it is given those of the files laid out now (or
// none that any file has, for a file that the cut put another file in place of).
void layOutState(const FileTree& state, const std::filesystem::path& game);

// What is wrong with the crash state once the next run has taken it up; empty for nothing.
std::string faultsOf(const SaveSequence& sequence, const Recorded& recorded, const CrashState& cut,
                     const FileTree& state, const ScratchDirectory& scratch);

struct Exploration {
  std::size_t tried = 0;     // crash states generated
  std::size_t distinct = 0;  // of them, different layouts of the files (each checked once)
  std::size_t failed = 0;
  std::vector<std::string> failures;  // the first few, described
  bool complete = true;               // false when it stopped at the first failure
};

// Checks every crash state of the recorded run (crash_states.h), from cut point `firstPoint`
// on and then those before; stops at the first failure when `firstFailureEnds`.
Exploration explore(const SaveSequence& sequence, const Recorded& recorded, bool firstFailureEnds,
                    std::size_t firstPoint = 0);

// Looks for a crash state that fails in `without`, the run of `whole` with the sync call at
// `sync` left out: first the states that lose what that sync made durable (forEachLossOf),
// then all of them from the sync's point on; stops at the first failure.
Exploration exploreWithout(const SaveSequence& sequence, const Recorded& whole,
                           const Recorded& without, std::size_t sync);

}  // namespace crash
