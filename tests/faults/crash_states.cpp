/*
 * Works out which files a power cut could leave, given a recorded list of calls and the syncs
 * among them. Persistence finds for each call the cut point from which it is durable; before that
 * the call is pending and may be kept, lost or, for a write, torn. PointStates and forEachLossOf
 * choose such fates and hand each choice to a visitor, whose false ends the whole enumeration.
 * stateOf then replays the calls over the starting tree under those fates. Pending calls and fates
 * are parallel lists in call order, and all of these functions rely on that.
 */
#include "crash_states.h"

#include <algorithm>
#include <random>

namespace crash {

namespace {

bool isSync(const Op& op) {
  return op.kind == OpKind::sync || op.kind == OpKind::datasync;
}

bool changesEntries(OpKind kind) {
  return kind == OpKind::create || kind == OpKind::mkdir || kind == OpKind::link ||
         kind == OpKind::unlink;
}

// The first call after `from` that syncs `node` in a way that makes a change of this kind
// durable; ops.size() for none.
std::size_t firstSyncOf(const std::vector<Op>& ops, std::size_t from, std::size_t node,
                        bool dataWillDo) {
  // Matches by node and not by path, so a file synced after a rename still covers writes made
  // under its old name.
  for (std::size_t j = from + 1; j < ops.size(); ++j)
    if (ops[j].node == node &&
        (ops[j].kind == OpKind::sync || (dataWillDo && ops[j].kind == OpKind::datasync)))
      return j;
  return ops.size();
}

// The call that makes call `i` durable; ops.size() for none.
std::size_t coveringSync(const std::vector<Op>& ops, std::size_t i) {
  const Op& op = ops[i];
  switch (op.kind) {
    case OpKind::write:
    case OpKind::truncate:
      return firstSyncOf(ops, i, op.node, true);
    case OpKind::chmod:
    case OpKind::chown:
      // A datasync does not promise mode or owner, so only a full sync covers these.
      return firstSyncOf(ops, i, op.node, false);
    case OpKind::rename:
      // A rename changes two directories and is durable only when both are synced: syncs at 5 and
      // 8 give 8, and a directory never synced gives ops.size().
      return std::max(firstSyncOf(ops, i, op.directory, true),
                      firstSyncOf(ops, i, op.toDirectory, true));
    default:
      break;
  }
  if (changesEntries(op.kind))
    return firstSyncOf(ops, i, op.kind == OpKind::link ? op.toDirectory : op.directory, true);
  return i;  // a sync: nothing of its own to lose
}

// Gives 0 for a call that is no write, so the tearing loops, which run from 1 to below the piece
// count, skip it.
std::size_t piecesIn(const Op& op) {
  return op.kind == OpKind::write ? piecesOf(op).size() : 0;
}

// The enumeration of one cut point: each state is the fates of its pending calls.
class PointStates {
 public:
  PointStates(const Persistence& persistence, std::size_t point, const Bounds& bounds,
              const std::function<bool(const CrashState&)>& visit)
      : ops_(persistence.trace().ops), visit_(visit), bounds_(bounds) {
    state_.point = point;
    state_.pending = persistence.pendingAt(point);
  }

  bool run() {
    const std::size_t count = state_.pending.size();
    if (!give(uniform(Fate::Kind::kept))) return false;
    // With nothing pending, all kept and all lost are the same state, so one is enough.
    if (count == 0) return true;
    return give(uniform(Fate::Kind::lost)) && singles() && tears() && prefixes() && samples();
  }

 private:
  std::vector<Fate> uniform(Fate::Kind kind) const {
    return std::vector<Fate>(state_.pending.size(), Fate{kind, {}});
  }

  // state_ is reused for every state, so a visitor has to copy what it wants to keep after
  // returning.
  bool give(std::vector<Fate> fates) {
    state_.fates = std::move(fates);
    return visit_(state_);
  }

  // Every call lost alone, and kept alone.
  bool singles() {
    for (std::size_t i = 0; i < state_.pending.size(); ++i) {
      auto lostAlone = uniform(Fate::Kind::kept);
      lostAlone[i].kind = Fate::Kind::lost;
      auto keptAlone = uniform(Fate::Kind::lost);
      keptAlone[i].kind = Fate::Kind::kept;
      if (!give(lostAlone) || !give(keptAlone)) return false;
    }
    return true;
  }

  static Fate firstPieces(std::size_t pieces, std::size_t kept) {
    Fate fate{Fate::Kind::torn, std::vector<bool>(pieces, false)};
    std::fill_n(fate.pieces.begin(), kept, true);
    return fate;
  }

  // Every tear of one write at a piece boundary: its start kept or its end kept, with every
  // other call kept, or with every other call lost.
  bool tears() {
    for (std::size_t i = 0; i < state_.pending.size(); ++i) {
      const std::size_t pieces = piecesIn(ops_[state_.pending[i]]);
      // A write of 4 pieces has 3 cuts. Cut 1 keeps 1000 or, flipped, 0111, each with the other
      // calls all kept and all lost: 12 states in all.
      for (std::size_t cut = 1; cut < pieces; ++cut) {
        auto startKept = uniform(Fate::Kind::kept);
        startKept[i] = firstPieces(pieces, cut);
        auto endKept = startKept;
        endKept[i].pieces.flip();
        auto startAlone = uniform(Fate::Kind::lost);
        startAlone[i] = startKept[i];
        auto endAlone = uniform(Fate::Kind::lost);
        endAlone[i] = endKept[i];
        if (!give(startKept) || !give(endKept) || !give(startAlone) || !give(endAlone))
          return false;
      }
    }
    return true;
  }

  // The pending calls kept in the order they were made up to each one, the rest lost; and the
  // first one lost there torn at each piece boundary.
  bool prefixes() {
    // Starts at 1 and stops short of the full count because run() has given all lost and all kept,
    // and tears() has torn the first call with the rest lost.
    for (std::size_t kept = 1; kept < state_.pending.size(); ++kept) {
      auto prefix = uniform(Fate::Kind::lost);
      std::fill_n(prefix.begin(), kept, Fate{Fate::Kind::kept, {}});
      if (!give(prefix)) return false;
      const std::size_t pieces = piecesIn(ops_[state_.pending[kept]]);
      for (std::size_t cut = 1; cut < pieces; ++cut) {
        auto torn = prefix;
        torn[kept] = firstPieces(pieces, cut);
        if (!give(torn)) return false;
      }
    }
    return true;
  }

  // The seeded sample: each call kept or lost at random, a write torn at random pieces.
  bool samples() {
    // The seed mixes in the point, so a point draws the same samples whichever point the
    // enumeration starts from.
    std::mt19937 random(bounds_.seed * 2654435761u + static_cast<std::uint32_t>(state_.point));
    for (std::size_t sample = 0; sample < bounds_.samplesPerPoint; ++sample) {
      std::vector<Fate> fates;
      for (const std::size_t call : state_.pending) {
        const std::size_t pieces = piecesIn(ops_[call]);
        // Draws 0 to 2 keep the call and 3 to 4 lose it; 5 tears a write of several pieces and
        // loses anything else.
        const unsigned draw = random() % 6;
        Fate fate{draw < 3 ? Fate::Kind::kept : Fate::Kind::lost, {}};
        if (pieces > 1 && draw == 5) {
          fate.kind = Fate::Kind::torn;
          for (std::size_t piece = 0; piece < pieces; ++piece)
            fate.pieces.push_back(random() % 2 == 0);
        }
        fates.push_back(std::move(fate));
      }
      if (!give(std::move(fates))) return false;
    }
    return true;
  }

  const std::vector<Op>& ops_;
  const std::function<bool(const CrashState&)>& visit_;
  const Bounds& bounds_;
  CrashState state_;
};

}  // namespace

// Only a pointer to the trace is kept, so the trace must outlive this object.
Persistence::Persistence(const Trace& trace) : trace_(&trace) {
  // A cut point counts finished calls, so a sync at index 4 protects from point 5 on. A call never
  // synced gets ops.size() + 1, beyond the last point, and stays pending to the end.
  for (std::size_t i = 0; i < trace.ops.size(); ++i)
    durableFrom_.push_back(coveringSync(trace.ops, i) + 1);
}

std::vector<std::size_t> Persistence::pendingAt(std::size_t point) const {
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < point && i < trace_->ops.size(); ++i)
    if (!isSync(trace_->ops[i]) && durableFrom_[i] > point) pending.push_back(i);
  return pending;
}

std::vector<std::size_t> Persistence::madeDurableBy(std::size_t sync) const {
  std::vector<std::size_t> calls;
  // Stops before the sync itself, whose own entry is also sync + 1. The result is in ascending
  // order, which the binary search in forEachLossOf needs.
  for (std::size_t i = 0; i < sync && i < trace_->ops.size(); ++i)
    if (durableFrom_[i] == sync + 1) calls.push_back(i);
  return calls;
}

FileTree Persistence::stateOf(const CrashState& state) const {
  FileTree tree = trace_->start;
  // One cursor is enough because pending is in call order. A call that is not pending is already
  // durable, or is a sync, and is applied whole.
  std::size_t next = 0;  // the next pending call
  for (std::size_t i = 0; i < state.point; ++i) {
    const Op& op = trace_->ops[i];
    if (next < state.pending.size() && state.pending[next] == i) {
      const Fate& fate = state.fates[next++];
      if (fate.kind == Fate::Kind::lost) continue;
      apply(tree, op, fate.pieces);
      continue;
    }
    apply(tree, op);
  }
  return tree;
}

std::string Persistence::describe(const CrashState& state) const {
  const auto& ops = trace_->ops;
  std::string text = state.point == 0 ? "cut before the first call"
                                      : "cut after call " + std::to_string(state.point) + " (" +
                                            crash::describe(ops[state.point - 1]) + ")";
  std::string lost;
  std::string torn;
  for (std::size_t i = 0; i < state.pending.size(); ++i) {
    const Fate& fate = state.fates[i];
    // Calls are numbered from 1 in the text, so index 2 shows as #3, matching "cut after call 3".
    const std::string call =
        "#" + std::to_string(state.pending[i] + 1) + " " + crash::describe(ops[state.pending[i]]);
    if (fate.kind == Fate::Kind::lost) lost += "\n    " + call;
    if (fate.kind == Fate::Kind::torn) {
      std::string pieces;
      for (const bool kept : fate.pieces) pieces += kept ? '1' : '0';
      torn += "\n    " + call + ", pieces kept " + pieces;
    }
  }
  if (!lost.empty()) text += "\n  lost:" + lost;
  if (!torn.empty()) text += "\n  torn:" + torn;
  if (lost.empty() && torn.empty()) text += "; every call kept";
  return text;
}

bool forEachCrashState(const Persistence& persistence, const Bounds& bounds,
                       const std::function<bool(const CrashState&)>& visit) {
  const std::size_t points = persistence.trace().ops.size() + 1;
  // Visits every point once, wrapping round: 4 calls make 5 points, and a first point of 3 gives
  // 3, 4, 0, 1, 2. A larger value than the last point is lowered to it.
  const std::size_t first = std::min(bounds.firstPoint, points - 1);
  for (std::size_t step = 0; step < points; ++step)
    if (!PointStates(persistence, (first + step) % points, bounds, visit).run()) return false;
  return true;
}

bool forEachLossOf(const Persistence& persistence, const std::vector<std::size_t>& unsynced,
                   std::size_t firstPoint, const std::function<bool(const CrashState&)>& visit) {
  for (std::size_t point = firstPoint; point <= persistence.trace().ops.size(); ++point) {
    CrashState state;
    state.point = point;
    state.pending = persistence.pendingAt(point);
    std::vector<std::size_t> losable;
    // Holds positions in `pending`, not call numbers, since the fates are indexed that way. Calls
    // that a later sync has covered are no longer pending and drop out.
    for (std::size_t i = 0; i < state.pending.size(); ++i)
      if (std::ranges::binary_search(unsynced, state.pending[i])) losable.push_back(i);
    const auto give = [&](const std::vector<std::size_t>& lost) {
      state.fates.assign(state.pending.size(), Fate{});
      for (const std::size_t i : lost) state.fates[i].kind = Fate::Kind::lost;
      return visit(state);
    };
    for (const std::size_t i : losable)
      if (!give({i})) return false;
    // With a single call, losing all of them would repeat the state just given.
    if (losable.size() > 1 && !give(losable)) return false;
  }
  return true;
}

}  // namespace crash
