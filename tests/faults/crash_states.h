// The states a power cut can leave a recorded run in, by the persistence model of the crash
// consistency studies of file systems (application-level crash states over an abstract
// persistence model, and the bounded exploration of crash points after each call):
//
// - Before the first call every file is durable.
// - fsync of a file makes its writes, truncations and mode and owner changes so far durable;
//   fdatasync its writes and truncations; fsync of a directory the entries made, renamed,
//   linked and removed in it so far (a rename between two directories needs both synced).
// - A power cut after any call keeps the durable changes, and each other one may be lost or
//   kept, in any combination; a write may also be kept in part, by its 512-byte pieces (a torn
//   write). Past a file's end a write grows the file only by pieces kept one after another: a
//   file never shows bytes it was not given.
//
// The states are too many to try all. Each cut point gets every single loss, every single
// keep, every tear of one write (the rest kept, or the rest lost), every prefix of the pending
// changes in the order they were made (the first one lost there torn too), and a seeded sample
// of the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_tree.h"
#include "trace_model.h"

namespace crash {

struct Fate {
  enum class Kind { kept, lost, torn };
  Kind kind = Kind::kept;
  std::vector<bool> pieces;  // torn: which pieces of the write last
};

struct CrashState {
  std::size_t point = 0;             // the calls that ran before the cut
  std::vector<std::size_t> pending;  // those that no sync made durable, in order
  std::vector<Fate> fates;           // one for each of them
};

class Persistence {
 public:
  explicit Persistence(const Trace& trace);

  const Trace& trace() const { return *trace_; }
  // The changes made before `point` that no sync before `point` made durable.
  std::vector<std::size_t> pendingAt(std::size_t point) const;
  // The calls that the sync at `sync` is the first to make durable.
  std::vector<std::size_t> madeDurableBy(std::size_t sync) const;
  FileTree stateOf(const CrashState& state) const;
  // "cut after call 12 (fsync the game directory); lost: ...; torn: ..."
  std::string describe(const CrashState& state) const;

 private:
  const Trace* trace_;
  std::vector<std::size_t> durableFrom_;  // for each call, the first point where it is durable
};

struct Bounds {
  std::size_t samplesPerPoint = 12;
  std::uint32_t seed = 1;
  std::size_t firstPoint = 0;  // the cut points from here on come first, then those before
};

// Gives each crash state of the exploration, cut point by cut point, to `visit`; stops early
// when it gives false. Gives whether it went through all of them.
bool forEachCrashState(const Persistence& persistence, const Bounds& bounds,
                       const std::function<bool(const CrashState&)>& visit);

// The states a missing sync is likeliest to break, in the same way: at each cut point from
// `firstPoint` on, each of the calls `unsynced` that is still pending there lost alone, then
// all of them lost together, every other call kept.
bool forEachLossOf(const Persistence& persistence, const std::vector<std::size_t>& unsynced,
                   std::size_t firstPoint, const std::function<bool(const CrashState&)>& visit);

}  // namespace crash
