// The rules of the editor's list commands without the screen: whether a name can be added, a
// number deleted or renamed, and the change itself. The screen's commands and ordmon set both
// use them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "monster_list.h"
#include "verdict.h"

namespace ordmon {

inline constexpr std::string_view listFullMessage = "Can't have that many monsters, yet.";
inline constexpr std::string_view lastMonsterMessage =
    "Must have at least one monster in the file.";

bool listIsFull(const MonsterList& list);        // no room for another name
bool holdsLastMonster(const MonsterList& list);  // a delete would leave none

// The entry a typed number picks: 0 < n <= monsterCount, then rounded to the nearest whole
// number with halves to the even one. A number that rounds to 0 picks nothing.
std::optional<int> chosenEntry(float number, int monsterCount);

// A list rule's verdict: the list as the change leaves it, or the reason it is refused.
using ListVerdict = text::Verdict<MonsterList>;

// The name goes after the last one.
ListVerdict addMonster(MonsterList list, const std::string& name);
// The last name takes the deleted one's place; the deleted name stays just above the count.
ListVerdict deleteMonster(MonsterList list, float number);
// A new name of 1 to 15 characters for the entry the number picks.
ListVerdict renameMonster(MonsterList list, float number, const std::string& name);

// Why the editor's questions could not have given `name`: typed as it is, its line read as one
// item by the item rules must give back this very name (so no comma, no blank at either end,
// no double quote in front), in characters that the line takes (none below a space), at most
// console::maxAnswerLength of them. Nothing when they could: such a name is saved and read back
// from the level file as it is.
std::optional<std::string> typedNameRefusal(std::string_view name);

// addMonster and renameMonster for a name given as text (ordmon set, import), which must first
// be one that the editor's questions could have given.
ListVerdict addGivenMonster(MonsterList list, const std::string& name);
ListVerdict renameToGivenName(MonsterList list, float number, const std::string& name);

// The changes that made `mine` from `base`, made to `theirs` instead: each name `mine` holds
// fewer times than `base` is taken out of `theirs` as often (where it still holds it), and each
// name `mine` holds more often is put after the last. Nothing when the list would then hold
// more than maxMonsters names.
std::optional<MonsterList> mergedLists(const MonsterList& base, const MonsterList& mine,
                                       const MonsterList& theirs);

}  // namespace ordmon
