// docs/save-sequences.md against the recorded traces (trace_document.h): the calls the document
// gives each sequence are the calls the shim records it making, kinds and names, in order; and
// the document lists no sequence that the proofs do not record.
#include "trace_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "save_sequences.h"

namespace crash {

void PrintTo(const SaveSequence& sequence, std::ostream* out) {
  *out << sequence.label;
}

namespace {

const TraceDocument& document() {
  static const TraceDocument read = readTraceDocument(DOCS_DIRECTORY "/save-sequences.md");
  return read;
}

// Both lists, numbered, from the first call where they part.
std::string parting(const std::vector<std::string>& documented,
                    const std::vector<std::string>& recorded) {
  const auto [inDocument, inTrace] =
      std::mismatch(documented.begin(), documented.end(), recorded.begin(), recorded.end());
  const auto from = static_cast<std::size_t>(inDocument - documented.begin());
  std::string text = "they part at call " + std::to_string(from + 1) + "\ndocumented:\n";
  for (std::size_t i = from; i < documented.size(); ++i)
    text += "  " + std::to_string(i + 1) + " " + documented[i] + "\n";
  text += "recorded:\n";
  for (std::size_t i = from; i < recorded.size(); ++i)
    text += "  " + std::to_string(i + 1) + " " + recorded[i] + "\n";
  return text;
}

class TraceDocumentTest : public ::testing::TestWithParam<SaveSequence> {};

TEST_P(TraceDocumentTest, ListsTheCallsTheSequenceMakes) {
  const SaveSequence& sequence = GetParam();
  ASSERT_TRUE(document().sequences.contains(sequence.table))
      << "docs/save-sequences.md has no sequence \"" << sequence.table << "\"";
  const Recorded recorded = record(sequence);
  ASSERT_EQ(recorded.problem, "");
  const std::vector<std::string> documented = documentedCalls(document(), sequence.table);
  const std::vector<std::string> calls = recordedCalls(recorded.trace);
  EXPECT_TRUE(documented == calls) << parting(documented, calls);
}

INSTANTIATE_TEST_SUITE_P(, TraceDocumentTest, ::testing::ValuesIn(saveSequences()),
                         [](const auto& test) { return test.param.label; });

TEST(TraceDocument, ListsOnlySequencesThatAreRecorded) {
  for (const std::string& listed : document().sequences)
    EXPECT_TRUE(std::any_of(saveSequences().begin(), saveSequences().end(),
                            [&](const SaveSequence& sequence) { return sequence.table == listed; }))
        << "docs/save-sequences.md lists \"" << listed << "\", which no proof records";
}

}  // namespace

}  // namespace crash
