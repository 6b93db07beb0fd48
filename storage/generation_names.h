// The names of backup generations and which of them a prune keeps. A generation is named for
// the local date and time it was made ("2024-05-01T03-15-42"), with ".2", ".3" ... after a
// second one in the same second; names sort as the generations were made.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storage {

inline constexpr int defaultKeptGenerations = 10;
inline constexpr int maxKeptGenerations = 999;
inline constexpr int defaultKeptDays = 14;
inline constexpr int maxKeptDays = 3660;

// Which of its generations a program keeps: the newest `newest`, and besides them the newest
// of each of the last `days` days, today among them (0: none by the day).
struct KeptGenerations {
  int newest = defaultKeptGenerations;
  int days = defaultKeptDays;
};

// The name's place among generations: its date and time, and the number after them (1 for
// none). Nothing for a name that is not a generation's.
std::optional<std::pair<std::string, long>> generationOrder(std::string_view name);

// The local date and time now, as a generation made now is named.
std::string localDateTime();

// For each of the generations `names` (a program's, oldest first), whether a prune on the day
// of `now` (a name, or localDateTime()) keeps it. A name whose date is no calendar day is kept
// only among the newest.
std::vector<bool> keptByRule(std::span<const std::string> names, const KeptGenerations& keep,
                             std::string_view now);

}  // namespace storage
