// The field commands of both edit screens, in one table: the commands that change one value
// of the player, each with its key, the field or status sub-field it changes (by the name an
// export prints), how it asks, its range, its rule and how a refusal is shown.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "field_rules.h"
#include "player_record.h"
#include "record_visit.h"

namespace ordedit {

// How the command gets its answer.
enum class Asking {
  keyPress,           // no question: the key steps the value on through `cycle`
  text,               // askText with the prompt
  textOrLeave,        // the same, but an empty answer or one wider than the field leaves it be
  number,             // askNumber with the prompt
  numberAfterPrompt,  // the prompt in colour once, then askNumber with "? " alone
};

// How a refused answer is shown on the screen.
enum class Refusing {
  quietly,             // not at all; the command ends
  askAgainQuietly,     // the question again, without a message
  askAgainWithReason,  // the reason, then the question again
  pause,               // the reason, then pauseForKey: the key is the next command
  pauseAfterZone,      // the reason, "Press any key." in the next print zone, then pauseForKey
  waitOnTheLine,       // the reason and " Press any key." on one line, then waitKey
  waitOnNextLine,      // the reason, then "Press any key" on the next line, then waitKey
};

// The text a number is stored as.
enum class NumberForm {
  numberText,             // as numberText gives it, the leading space kept (5 is " 5")
  withoutFirstCharacter,  // without the leading space (5 is "5")
  withoutSpaces,          // every space removed
};

struct FieldCommand {
  std::string_view key;
  std::string_view name;                          // the field's name, as an export prints it
  std::string PlayerRecord::*field = nullptr;     // the record field it changes, or
  std::string StatusFields::*subField = nullptr;  // the status sub-field it changes
  std::size_t width = 1;                          // of that field or sub-field
  Asking asking = Asking::keyPress;
  std::string_view prompt = {};
  // A key press: the display value after each of `cycle`'s values is the next one, round to
  // the first; any other value becomes `fromUnknown` (nothing changes when that is empty).
  std::string_view cycle = {};
  std::string_view fromUnknown = {};
  double low = 0;  // a number's range, low and high included
  double high = 0;
  NumberForm form = NumberForm::numberText;
  Rule rule = nullptr;
  // The game's words for a refused answer, as the screen shows them (with the limit after them
  // for money); the rule's verdict states the rule itself, for the command line.
  std::string_view refusal = {};
  Refusing refusing = Refusing::quietly;
};

namespace detail {

// Keys "1" and "3" to "9": the numbers of the flags on the screen's right column.
constexpr FieldCommand yesNoFlag(std::string_view key, std::string_view name,
                                 std::string StatusFields::*subField) {
  return {.key = key,
          .name = name,
          .subField = subField,
          .cycle = "YN",
          .fromUnknown = "Y",
          .rule = oneOfTheCycle};
}

}  // namespace detail

// Every field command, in the order the screens compare their keys.
inline constexpr auto fieldCommands = std::to_array<FieldCommand>({
    detail::yesNoFlag("1", "canAttemptEscape", &StatusFields::canAttemptEscape),
    {.key = "2",
     .name = "aliveState",
     .subField = &StatusFields::aliveState,
     .cycle = "YNT",
     .rule = aliveState},
    detail::yesNoFlag("3", "canDoSomethingCrazy", &StatusFields::canDoSomethingCrazy),
    detail::yesNoFlag("4", "hasUnfairAdvantage", &StatusFields::hasUnfairAdvantage),
    detail::yesNoFlag("5", "canPlayPrank", &StatusFields::canPlayPrank),
    detail::yesNoFlag("6", "canBeANuisance", &StatusFields::canBeANuisance),
    detail::yesNoFlag("7", "lookedInTrashCan", &StatusFields::lookedInTrashCan),
    detail::yesNoFlag("8", "hasLookedAtMap", &StatusFields::hasLookedAtMap),
    detail::yesNoFlag("9", "canFlirtWithNurse", &StatusFields::canFlirtWithNurse),
    {.key = "f",
     .name = "nextFlirtLevel",
     .subField = &StatusFields::nextFlirtLevel,
     .asking = Asking::numberAfterPrompt,
     .prompt = "`2What is the new flirt level `$(1-6)`2?",
     .low = 1,
     .high = 6,
     .form = NumberForm::withoutSpaces,
     .rule = numberInRange,
     .refusing = Refusing::askAgainQuietly},
    {.key = "n",
     .name = "bedpostNotches",
     .subField = &StatusFields::bedpostNotches,
     .width = counterWidth,
     .asking = Asking::numberAfterPrompt,
     .prompt = "`2How many bedpost notches (0-999)?",
     .high = 999,
     .form = NumberForm::withoutSpaces,
     .rule = numberInRange,
     .refusing = Refusing::askAgainQuietly},
    {.key = "i",
     .name = "daysSinceLastPlay",
     .subField = &StatusFields::daysSinceLastPlay,
     .asking = Asking::numberAfterPrompt,
     .prompt = "`2How many days since the last play (0-9)",
     .high = 9,
     .form = NumberForm::withoutSpaces,
     .rule = numberInRange,
     .refusing = Refusing::askAgainQuietly},
    {.key = "g",
     .name = "guessedCodesCount",
     .subField = &StatusFields::guessedCodesCount,
     .width = counterWidth,
     .asking = Asking::numberAfterPrompt,
     .prompt = "`2How many times has the player guessed the exit (not at 12, 0-999)",
     .high = 999,
     .form = NumberForm::withoutSpaces,
     .rule = numberInRange,
     .refusing = Refusing::askAgainQuietly},
    {.key = "k",
     .name = "kills",
     .field = &PlayerRecord::kills,
     .width = killsWidth,
     .asking = Asking::numberAfterPrompt,
     .prompt = "`2How many kills has the player had (0-999)",
     .high = 999,
     .form = NumberForm::withoutSpaces,
     .rule = numberInRange,
     .refusing = Refusing::askAgainQuietly},
    {.key = "x",
     .name = "sex",
     .field = &PlayerRecord::sex,
     .width = sexWidth,
     .cycle = "MF",
     .fromUnknown = "M",
     .rule = oneOfTheCycle},
    {.key = "c",
     .name = "escapeCode",
     .field = &PlayerRecord::escapeCode,
     .width = escapeCodeWidth,
     .asking = Asking::text,
     .prompt = "What is the new four digit binary escape code",
     .rule = binaryDigits,
     .refusal = "The escape code is invalid. Only 1's and 0's.",
     .refusing = Refusing::pauseAfterZone},
    {.key = "w",
     .name = "weapon",
     .field = &PlayerRecord::weapon,
     .width = weaponWidth,
     .asking = Asking::text,
     .prompt = "What is the new weapon level",
     .rule = levelLetter,
     .refusal = "Invalid data. Please try again.",
     .refusing = Refusing::pause},
    {.key = "d",
     .name = "defense",
     .field = &PlayerRecord::defense,
     .width = defenseWidth,
     .asking = Asking::text,
     .prompt = "What is the new defense level",
     .rule = levelLetter,
     .refusal = "Invalid data. Please try again.",
     .refusing = Refusing::pause},
    {.key = "b",
     .name = "bribe",
     .field = &PlayerRecord::bribe,
     .width = bribeWidth,
     .asking = Asking::number,
     .prompt = "How much money did the guard take to be stationed at the door (0-99999999)",
     .high = 99999999,
     .form = NumberForm::withoutFirstCharacter,
     .rule = numberInRange,
     .refusal = "Invalid entry.",
     .refusing = Refusing::waitOnTheLine},
    {.key = "u",
     .name = "guardName",
     .field = &PlayerRecord::guardName,
     .width = guardNameWidth,
     .asking = Asking::text,
     .prompt = "What is the guards name",
     .rule = textThatFits,
     .refusing = Refusing::askAgainQuietly},
    {.key = "a",
     .name = "alias",
     .field = &PlayerRecord::alias,
     .width = aliasWidth,
     .asking = Asking::textOrLeave,
     .prompt = "What is the new alias",
     .rule = newAlias,
     .refusing = Refusing::askAgainWithReason},
    {.key = "o",
     .name = "closetFights",
     .field = &PlayerRecord::closetFights,
     .width = closetFightsWidth,
     .asking = Asking::number,
     .prompt = "How many closet fights should the player have",
     .high = 25,
     .rule = numberInRange,
     .refusal = "Invalid data. Please choose a number between 0 and 25",
     .refusing = Refusing::waitOnNextLine},
    {.key = "h",
     .name = "moneyOnHand",
     .field = &PlayerRecord::moneyOnHand,
     .width = moneyWidth,
     .asking = Asking::number,
     .prompt = "How much money on hand",
     .rule = moneyWithinLimit,
     .refusal = "Invalid data. Please choose a number between 0 and ",
     .refusing = Refusing::waitOnNextLine},
    {.key = "s",
     .name = "moneyInStash",
     .field = &PlayerRecord::moneyInStash,
     .width = moneyWidth,
     .asking = Asking::number,
     .prompt = "How much money should be in stash",
     .rule = moneyWithinLimit,
     .refusal = "Invalid data. Please choose a number between 0 and ",
     .refusing = Refusing::waitOnNextLine},
    {.key = "p",
     .name = "playerFights",
     .field = &PlayerRecord::playerFights,
     .width = playerFightsWidth,
     .asking = Asking::number,
     .prompt = "How many Player fights should the player have",
     .high = 3,
     .rule = numberInRange,
     .refusal = "Invalid data. Please choose a number between 0 and 3.",
     .refusing = Refusing::waitOnNextLine},
    {.key = "e",
     .name = "experience",
     .field = &PlayerRecord::experience,
     .width = experienceWidth,
     .asking = Asking::number,
     .prompt = "How much experience should the player have (1-99999999)",
     .low = 1,
     .high = 99999999,
     .rule = numberInRange},
});

// The field command of a key, or nullptr.
constexpr const FieldCommand* fieldCommandFor(std::string_view key) {
  for (const FieldCommand& command : fieldCommands)
    if (command.key == key) return &command;
  return nullptr;
}

// The field command that changes the field or sub-field of this name, or nullptr.
constexpr const FieldCommand* fieldCommandNamed(std::string_view name) {
  for (const FieldCommand& command : fieldCommands)
    if (command.name == name) return &command;
  return nullptr;
}

// The value the command changes, as held now.
const std::string& currentValue(const FieldCommand& command, const PlayerRecord& player,
                                const StatusFields& status);

// Stores an accepted value in the visit: the text in the command's field, and the hit points
// with it. A stored alias renames the player when the visit is saved.
void storeValue(const FieldCommand& command, const StoredValue& value, RecordVisit& visit);

// Sets the command's field of the visit's record from a value given as text, without a screen,
// by the same rule as the command (see ruleOnText). Gives the refusal, or nothing when the
// value is stored; a key-press value already held changes nothing (no hit points are given
// again).
std::optional<std::string> applyFieldText(const FieldCommand& command, std::string_view text,
                                          const storage::GameDirectory& game, RecordVisit& visit);

}  // namespace ordedit
