/*
 * Recognizes and makes generation names, and decides which generations a prune keeps.
 * generationOrder checks a name's shape, dayOf builds on it to get a calendar day, and keptByRule
 * walks the names from newest to oldest comparing those days. It depends on the names being sorted
 * oldest first.
 */
#include "generation_names.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>

namespace storage {

namespace {

// A '0' stands for any digit; the other characters stand for themselves.
constexpr std::string_view dateTimePattern = "0000-00-00T00-00-00";
constexpr std::size_t longestNumber = 5;  // after the date and time: ".2" to ".99999"

// Callers must have checked the length first, as dayOf does through generationOrder.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  std::from_chars(text.data() + at, text.data() + at + count, value);
  return value;
}

// The calendar day a generation's name starts with.
std::optional<std::chrono::sys_days> dayOf(std::string_view name) {
  if (!generationOrder(name)) return std::nullopt;
  const std::chrono::year_month_day date{
      std::chrono::year{digitsAt(name, 0, 4)},
      std::chrono::month{static_cast<unsigned>(digitsAt(name, 5, 2))},
      std::chrono::day{static_cast<unsigned>(digitsAt(name, 8, 2))}};
  // The pattern checks digits only, so a month 13 or a 30 February is refused here.
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date};
}

}  // namespace

std::optional<std::pair<std::string, long>> generationOrder(std::string_view name) {
  if (name.size() < dateTimePattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < dateTimePattern.size(); ++i) {
    const bool digitWanted = dateTimePattern[i] == '0';
    const bool isDigit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    if (digitWanted != isDigit || (!digitWanted && name[i] != dateTimePattern[i]))
      return std::nullopt;
  }
  const std::string_view rest = name.substr(dateTimePattern.size());
  if (rest.empty()) return std::pair{std::string(name), 1L};
  const std::string_view digits = rest.substr(1);
  long number = 0;
  // Parsing must reach the end, so ".2a" is refused; five characters at most keep the number well
  // within a long.
  if (rest.front() != '.' || digits.empty() || digits.size() > longestNumber ||
      std::from_chars(digits.data(), digits.data() + digits.size(), number).ptr !=
          digits.data() + digits.size())
    return std::nullopt;
  return std::pair{std::string(name.substr(0, dateTimePattern.size())), number};
}

std::string localDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // Must match dateTimePattern, or dayOf would find no day in the result.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
  return text;
}

std::vector<bool> keptByRule(std::span<const std::string> names, const KeptGenerations& keep,
                             std::string_view now) {
  std::vector<bool> kept(names.size(), false);
  const auto today = dayOf(now);
  std::optional<std::chrono::sys_days> newerDay;  // of the generation after this one
  // The test comes before the decrement, so `i` runs from the last index to 0 and an empty list is
  // skipped.
  for (std::size_t i = names.size(); i-- > 0;) {
    const bool amongNewest =
        keep.newest > 0 && names.size() - i <= static_cast<std::size_t>(keep.newest);
    // The newest name has a distance of 1 from the end, so `newest` 10 keeps distances 1 to 10.
    const auto day = dayOf(names[i]);
    // Names sort by their date first: the first of a day met from the newest is its newest.
    const bool newestOfItsDay = day && day != newerDay;
    // With `days` 14, differences from 0 (today) to 13 are kept. If `now` gives no day, only the
    // newest rule applies.
    const bool dayKept = newestOfItsDay && today && (*today - *day).count() < keep.days;
    kept[i] = amongNewest || dayKept;
    newerDay = day;
  }
  return kept;
}

}  // namespace storage
