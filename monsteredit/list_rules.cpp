/*
 * Each rule takes its own copy of the list and gives back either the changed copy or a reason, so
 * a refusal leaves the caller's list untouched. The given-name variants put the typed-name check
 * in front of the plain rules and otherwise share them. `mergedLists` works on names alone, not on
 * positions, to carry one set of changes over to another list.
 */
#include "list_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "numbers.h"
#include "prompt.h"

namespace ordmon {

namespace {

constexpr std::size_t maxEditedNameLength = 15;

std::string noEntry(int monsterCount) {
  return "There is no monster of that number (1 to " + std::to_string(monsterCount) + ").";
}

// What keeps a name from being typed as it is, in the order the reasons are given.
struct TypedNameFault {
  bool (*holds)(std::string_view name);
  std::string_view reason;
};

// The first fault that holds gives the reason, so a name that is both too long and holds a comma
// is refused for its length.
constexpr std::array<TypedNameFault, 6> typedNameFaults{{
    {[](std::string_view name) {
       // Without the cast, bytes above 127 would be negative where `char` is signed and would
       // count as control characters.
       return std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) < ' '; });
     },
     "The name holds a control character, which the editor's question does not take."},
    {[](std::string_view name) { return name.size() > console::maxAnswerLength; },
     "The name is longer than the 255 characters the editor's question takes."},
    {[](std::string_view name) { return !name.empty() && text::isBlank(name.front()); },
     "The name begins with a space, which the editor's question drops."},
    {[](std::string_view name) { return !name.empty() && text::isBlank(name.back()); },
     "The name ends with a space, which the editor's question drops."},
    {[](std::string_view name) { return name.starts_with('"'); },
     "The name begins with a double quote, which the editor's question takes for quotes "
     "around it."},
    {[](std::string_view name) { return name.find(',') != std::string_view::npos; },
     "The name holds a comma, which ends a name typed without quotes; the game would read "
     "two names."},
}};
static_assert(console::maxAnswerLength == 255, "the reason above names the length");

}  // namespace

bool listIsFull(const MonsterList& list) {
  return list.monsterCount + 1 > maxMonsters;
}

bool holdsLastMonster(const MonsterList& list) {
  // True for an empty list as well as for a single name, so `deleteMonster` never takes the count
  // below 1.
  return list.monsterCount - 1 < 1;
}

std::optional<int> chosenEntry(float number, int monsterCount) {
  // The range is checked before the rounding, in a form that a NaN fails too. With 5 monsters, 5.4
  // is refused instead of being rounded to 5, 2.5 picks 2, and 0.4 passes here but rounds to 0 and
  // is turned away below.
  if (!(number > 0 && number <= static_cast<float>(monsterCount))) return std::nullopt;
  const int entry = static_cast<int>(std::nearbyint(number));
  if (entry < 1) return std::nullopt;
  return entry;
}

ListVerdict addMonster(MonsterList list, const std::string& name) {
  // This has to come before the name is stored: in a full list, the index `monsterCount` would lie
  // past the last place.
  if (listIsFull(list)) return ListVerdict::refuse(std::string(listFullMessage));
  if (name.empty()) return ListVerdict::refuse("An empty name adds nothing.");
  list.names[static_cast<std::size_t>(list.monsterCount)] = name;
  ++list.monsterCount;
  return ListVerdict::accept(std::move(list));
}

ListVerdict deleteMonster(MonsterList list, float number) {
  if (holdsLastMonster(list)) return ListVerdict::refuse(std::string(lastMonsterMessage));
  const auto entry = chosenEntry(number, list.monsterCount);
  if (!entry) return ListVerdict::refuse(noEntry(list.monsterCount));
  // Deleting 2 of 5 puts name 5 in place 2 and the deleted name in place 5, which the lowered
  // count then leaves out. The order of the list therefore changes, and deleting the last entry
  // swaps it with itself.
  std::swap(list.names[static_cast<std::size_t>(*entry - 1)],
            list.names[static_cast<std::size_t>(list.monsterCount - 1)]);
  --list.monsterCount;
  return ListVerdict::accept(std::move(list));
}

ListVerdict renameMonster(MonsterList list, float number, const std::string& name) {
  const auto entry = chosenEntry(number, list.monsterCount);
  if (!entry) return ListVerdict::refuse(noEntry(list.monsterCount));
  if (name.empty() || name.size() > maxEditedNameLength)
    return ListVerdict::refuse("A monster's new name has 1 to " +
                               std::to_string(maxEditedNameLength) + " characters.");
  list.names[static_cast<std::size_t>(*entry - 1)] = name;
  return ListVerdict::accept(std::move(list));
}

std::optional<std::string> typedNameRefusal(std::string_view name) {
  for (const TypedNameFault& fault : typedNameFaults)
    if (fault.holds(name)) return std::string(fault.reason);
  return std::nullopt;
}

ListVerdict addGivenMonster(MonsterList list, const std::string& name) {
  if (auto refusal = typedNameRefusal(name)) return ListVerdict::refuse(std::move(*refusal));
  return addMonster(std::move(list), name);
}

ListVerdict renameToGivenName(MonsterList list, float number, const std::string& name) {
  if (auto refusal = typedNameRefusal(name)) return ListVerdict::refuse(std::move(*refusal));
  return renameMonster(std::move(list), number, name);
}

std::optional<MonsterList> mergedLists(const MonsterList& base, const MonsterList& mine,
                                       const MonsterList& theirs) {
  const auto namesOf = [](const MonsterList& list) {
    // Stops at the count, so that deleted names lying above it are not taken for names of the
    // list.
    return std::vector<std::string>(list.names.begin(), list.names.begin() + list.monsterCount);
  };
  // Starts as all of the base names; each name in `mine` strikes out one equal name, and what is
  // left was removed. With base A, B, B and mine A, B, C, one B is left as removed and C is added;
  // made to theirs A, B, B, D, this gives A, B, D, C. A renamed monster counts as one removal and
  // one addition, so its new name moves to the end.
  std::vector<std::string> removed = namesOf(base);
  std::vector<std::string> added;
  for (const std::string& name : namesOf(mine)) {
    const auto held = std::find(removed.begin(), removed.end(), name);
    if (held != removed.end())
      removed.erase(held);
    else
      added.push_back(name);
  }
  std::vector<std::string> merged = namesOf(theirs);
  for (const std::string& name : removed)
    if (const auto held = std::find(merged.begin(), merged.end(), name); held != merged.end())
      merged.erase(held);
  merged.insert(merged.end(), added.begin(), added.end());
  // Checked after the removals, which may have made room, and before the copy into the fixed
  // places of the list.
  if (merged.size() > static_cast<std::size_t>(maxMonsters)) return std::nullopt;
  MonsterList list;
  std::copy(merged.begin(), merged.end(), list.names.begin());
  list.monsterCount = static_cast<int>(merged.size());
  return list;
}

}  // namespace ordmon
