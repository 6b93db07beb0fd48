// Which generations a prune keeps: the newest N, and the newest of each of the last D days.
#include "generation_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row gives keptByRule generation names and the two limits, and the loop turns the returned
// flags into a string to compare with the expected one. A name stays if either limit keeps it, so
// one generation can satisfy both.
struct Case {
  const char* what;
  std::vector<std::string> names;  // oldest first
  storage::KeptGenerations kept;
  std::string expected;  // for each name, 'k' kept or '-' removed
};

TEST(GenerationNamesTest, APruneKeepsTheNewestAndTheNewestOfEachRecentDay) {
  // Fixed, so that the rows do not depend on the clock. With D 14 the earliest day that counts is
  // 2024-05-02, thirteen days before this one, so a row below loses 05-01 and keeps 05-02.
  const std::string now = "2024-05-15T09-00-00";
  // In the second row N keeps only 02-00-00 of the 15th, and the days add 09-00-00 of the 14th,
  // which gives -k-k.
  const Case cases[] = {
      {"the newest two, all of today",
       {"2024-05-15T01-00-00", "2024-05-15T02-00-00", "2024-05-15T03-00-00"},
       {2, 14},
       "-kk"},
      {"an earlier day's newest stays besides the newest",
       {"2024-05-14T08-00-00", "2024-05-14T09-00-00", "2024-05-15T01-00-00", "2024-05-15T02-00-00"},
       {1, 14},
       "-k-k"},
      {"a numbered one of the same second is the newer",
       {"2024-05-14T09-00-00", "2024-05-14T09-00-00.2", "2024-05-15T01-00-00"},
       {1, 14},
       "-kk"},
      {"the last day within D is today and the D-1 before it",
       {"2024-05-01T12-00-00", "2024-05-02T12-00-00", "2024-05-15T01-00-00"},
       {1, 14},
       "-kk"},
      {"no day at all with D 0", {"2024-05-14T09-00-00", "2024-05-15T01-00-00"}, {1, 0}, "-k"},
      {"today's newest with D 1 is among the newest anyway",
       {"2024-05-14T09-00-00", "2024-05-15T01-00-00", "2024-05-15T02-00-00"},
       {1, 1},
       "--k"},
      {"a date that is no calendar day counts only by number",
       {"2024-02-30T12-00-00", "2024-05-15T01-00-00"},
       {1, 14},
       "-k"},
      {"a day after today (a clock set back) is within the days",
       {"2024-05-16T12-00-00", "2024-05-16T13-00-00"},
       {1, 14},
       "-k"},
      {"more kept than there are", {"2024-01-01T00-00-00"}, {10, 14}, "k"},
  };
  for (const Case& c : cases) {
    const std::vector<bool> kept = storage::keptByRule(c.names, c.kept, now);
    // As one string, a failure shows the whole pattern, and a wrong number of flags fails too.
    std::string shown;
    for (const bool k : kept) shown += k ? 'k' : '-';
    EXPECT_EQ(shown, c.expected) << c.what;
  }
}

}  // namespace
