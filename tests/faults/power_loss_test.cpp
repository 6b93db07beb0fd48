// Power loss at every point of every save sequence: each sequence runs once with the shim
// recording its calls, the recorded calls must replay the run exactly, and every crash state
// that the persistence model allows at each point (crash_states.h) must be taken up whole by
// the next run (crash_check.h). Then each sync of the sequence is left out in turn, and some
// crash state must fail without it: a sync that no state needs is one the proofs cannot see.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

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
  if (sequence.waiting) GTEST_SKIP() << sequence.label << " is not written yet";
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
  if (sequence.waiting) GTEST_SKIP() << sequence.label << " is not written yet";
  const Recorded whole = record(sequence);
  ASSERT_EQ(whole.problem, "");
  const auto syncs = syncsOf(whole.trace);
  std::string unseen;
  std::string caught;
  for (std::size_t n = 1; n <= syncs.size(); ++n) {
    const std::string sync = describe(whole.trace.ops[syncs[n - 1]]);
    const Recorded without = record(sequence, static_cast<int>(n));
    ASSERT_EQ(without.problem, "") << "without sync " << n << " (" << sync << ")";
    // Its states are likeliest to fail from where it would have run.
    const Exploration exploration = explore(sequence, without, true, syncs[n - 1]);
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

}  // namespace

}  // namespace crash
