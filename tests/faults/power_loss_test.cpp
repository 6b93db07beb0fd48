// Power loss at every point of every save sequence: each sequence runs once with the shim
// recording its calls, the recorded calls must replay the run exactly, and every crash state
// that the persistence model allows at each point (crash_states.h) must be taken up whole by
// the next run (crash_check.h). Then each sync of the sequence is left out in turn, and some
// crash state must fail without it: a sync that no state needs is one the proofs cannot see.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "crash_check.h"
#include "save_sequences.h"

namespace crash {

void PrintTo(const SaveSequence& sequence, std::ostream* out) {
  *out << sequence.label;
}

namespace {

std::string failuresText(const Exploration& exploration) {
  std::string text;
  for (const std::string& failure : exploration.failures) text += failure + "\n";
  return text;
}

class PowerLossTest : public ::testing::TestWithParam<SaveSequence> {};

TEST_P(PowerLossTest, EveryCrashStateIsTakenUpWhole) {
  const SaveSequence& sequence = GetParam();
  const Recorded recorded = record(sequence);
  ASSERT_EQ(recorded.problem, "");
  ASSERT_FALSE(recorded.trace.ops.empty());
  const Exploration exploration = explore(sequence, recorded, false);
  std::cout << "[ power    ] " << sequence.label << ": " << recorded.trace.ops.size() << " calls, "
            << syncsOf(recorded.trace).size() << " syncs; " << exploration.tried
            << " crash states (" << exploration.distinct << " distinct), " << exploration.failed
            << " failed\n";
  EXPECT_EQ(exploration.failed, 0u) << failuresText(exploration);
}

TEST_P(PowerLossTest, LeavingOutAnySyncMakesACrashStateFail) {
  const SaveSequence& sequence = GetParam();
  const Recorded whole = record(sequence);
  ASSERT_EQ(whole.problem, "");
  const auto syncs = syncsOf(whole.trace);
  std::string unseen;
  std::string caught;
  for (std::size_t n = 1; n <= syncs.size(); ++n) {
    const std::string sync = describe(whole.trace.ops[syncs[n - 1]]);
    const Recorded without = record(sequence, static_cast<int>(n));
    ASSERT_EQ(without.problem, "") << "without sync " << n << " (" << sync << ")";
    const Exploration exploration = exploreWithout(sequence, whole, without, syncs[n - 1]);
    if (exploration.failed == 0)
      unseen += "\n  sync " + std::to_string(n) + ": " + sync;
    else
      caught +=
          "\n  sync " + std::to_string(n) + ": " + sync + "\n    " + exploration.failures.front();
  }
  std::cout << "[ syncs    ] " << sequence.label << ": each sync left out, caught by:" << caught
            << "\n";
  EXPECT_EQ(unseen, "") << "no crash state fails without:" << unseen;
}

INSTANTIATE_TEST_SUITE_P(, PowerLossTest, ::testing::ValuesIn(saveSequences()),
                         [](const auto& test) { return test.param.label; });

// A crash state that failed before a mend of the storage layer, named by its calls: the cut
// after the first call `cutAfter` (as findCall names it), the calls lost there and the write
// torn. The mend either makes one of them durable before the cut, so that the state cannot
// arise, or has the next run take it up whole.
struct NamedCall {
  const char* call;
  const char* path;
};

struct MendedState {
  const char* label;
  const char* sequence;
  NamedCall cutAfter;
  std::vector<NamedCall> lost = {};
  NamedCall torn = {nullptr, nullptr};  // none: every other call kept whole
  const char* piecesKept = "";          // of the torn write, '1' for a piece that lasts
};

void PrintTo(const MendedState& state, std::ostream* out) {
  *out << state.label;
}

const MendedState mendedStates[] = {
    // The cut to nothing lost, the new bytes' first piece kept over the old file: the new start
    // with the old end after it, which no rule can tell from lines the game appended.
    {"NameListRewrittenInPlaceOverItsOldEnd",
     "RenamePlayerInPlace",
     {"write", "namelist.dat"},
     {{"ftruncate", "namelist.dat"}},
     {"write", "namelist.dat"},
     "10"},
    {"LevelRewrittenInPlaceOverItsOldEnd",
     "SaveMonsterLevelInPlace",
     {"write", "monsters.1"},
     {{"ftruncate", "monsters.1"}},
     {"write", "monsters.1"},
     "011"},
    // The journal of several records of players.dat, whole under its name: refused by the next
    // run as naming the file twice.
    {"ImportOfTwoRecordsCutAfterItsJournal", "ImportPlayers", {"renameat", ".ordwick-journal.*"}},
};

class MendedStateTest : public ::testing::TestWithParam<MendedState> {};

TEST_P(MendedStateTest, CannotAriseOrIsTakenUpWhole) {
  const MendedState& row = GetParam();
  const SaveSequence& sequence = sequenceNamed(row.sequence);
  const Recorded recorded = record(sequence);
  ASSERT_EQ(recorded.problem, "");
  const Trace& trace = recorded.trace;
  const Persistence persistence(trace);
  CrashState cut;
  cut.point = findCall(trace, row.cutAfter.call, row.cutAfter.path) + 1;
  ASSERT_LE(cut.point, trace.ops.size()) << "no call " << row.cutAfter.call;
  cut.pending = persistence.pendingAt(cut.point);
  cut.fates.assign(cut.pending.size(), Fate{});
  // The fate of a named call, none when a sync made it durable before the cut.
  const auto fateOf = [&](const NamedCall& named) -> Fate* {
    const std::size_t call = findCall(trace, named.call, named.path);
    EXPECT_LT(call, cut.point) << "no call " << named.call << " " << named.path;
    const auto found = std::find(cut.pending.begin(), cut.pending.end(), call);
    return found == cut.pending.end() ? nullptr : &cut.fates[found - cut.pending.begin()];
  };
  std::vector<Fate*> lost;
  for (const NamedCall& named : row.lost) lost.push_back(fateOf(named));
  Fate* torn = row.torn.call ? fateOf(row.torn) : nullptr;
  const bool durable =
      std::find(lost.begin(), lost.end(), nullptr) != lost.end() || (row.torn.call && !torn);
  if (durable) return;  // the state cannot arise
  for (Fate* fate : lost) fate->kind = Fate::Kind::lost;
  if (torn) {
    torn->kind = Fate::Kind::torn;
    for (const char* piece = row.piecesKept; *piece; ++piece) torn->pieces.push_back(*piece == '1');
    ASSERT_EQ(torn->pieces.size(),
              piecesOf(trace.ops[cut.pending[torn - cut.fates.data()]]).size());
  }
  const ScratchDirectory scratch;
  EXPECT_EQ(faultsOf(sequence, recorded, cut, persistence.stateOf(cut), scratch), "")
      << persistence.describe(cut);
}

INSTANTIATE_TEST_SUITE_P(, MendedStateTest, ::testing::ValuesIn(mendedStates),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace

}  // namespace crash
