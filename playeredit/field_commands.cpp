#include "field_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "keyboard.h"
#include "numbers.h"
#include "player_file.h"
#include "prompt.h"

namespace ordedit {

namespace {

constexpr std::size_t levelCount = 12;
constexpr std::size_t singleCharacterWidth = 1;  // the one-character status positions
// The largest amount a typed number may give. Compared in double precision, so a typed
// 99999999, held as 100000000, is over it.
constexpr double largestAmount = 99999999;

// Hit points given back when a player's alive state goes from "T" to "Y", by level.
constexpr auto reviveHitPoints = std::to_array<std::string_view>(
    {"20", "30", "40", "60", "80", "100", "120", "140", "200", "300", "450", "700"});
static_assert(reviveHitPoints.size() == levelCount);

// How far money may be raised above its current amount, by level. The top level's entry is a
// ceiling: its allowance is what is left below it.
constexpr auto moneyAllowance =
    std::to_array<double>({450, 3900, 10500, 29500, 99999, 199990, 399990, 799990, 3500000, 7900000,
                           19500000, largestAmount});
static_assert(moneyAllowance.size() == levelCount);

// The player's level, 1 to 12, when the level text's value is exactly one of them.
std::optional<std::size_t> playerLevel(const PlayerRecord& player) {
  const float value = console::numericValue(player.level);
  for (std::size_t level = 1; level <= levelCount; ++level)
    if (value == static_cast<float>(level)) return level;
  return std::nullopt;
}

// The text to store for a number when it is wider than its field, without changing the value:
// first without its leading space, then, for a whole number, as its plain digits (an
// exponent form such as " 1.234568E+07" becomes "12345678"). Nothing when neither fits.
std::optional<std::string> fittedNumberText(std::string text, float value, std::size_t width) {
  if (text.size() <= width) return text;
  if (text.front() == ' ' && text.size() - 1 <= width) return text.substr(1);
  if (value >= 0 && value < 1e15f && std::trunc(value) == value) {
    std::string digits = std::to_string(static_cast<long long>(value));
    if (digits.size() <= width) return digits;
  }
  return std::nullopt;
}

std::string withoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

void refuseWithKeyWait(const std::string& message) {
  console::printText(message, console::endLine);
  console::printText("Press any key", console::endLine);
  console::waitKey();
}

// Keys "1" and "3" to "9": the numbers of the flags on the screen's right column.
struct FlagToggle {
  std::string_view key;
  std::string StatusFields::*flag;
};

constexpr std::array<FlagToggle, 8> flagToggles{{
    {"1", &StatusFields::canAttemptEscape},
    {"3", &StatusFields::canDoSomethingCrazy},
    {"4", &StatusFields::hasUnfairAdvantage},
    {"5", &StatusFields::canPlayPrank},
    {"6", &StatusFields::canBeANuisance},
    {"7", &StatusFields::lookedInTrashCan},
    {"8", &StatusFields::hasLookedAtMap},
    {"9", &StatusFields::canFlirtWithNurse},
}};

void toggleFlag(const FlagToggle& toggle, StatusFields& status) {
  std::string& flag = status.*toggle.flag;
  flag = flag == "Y" ? "N" : "Y";
}

// Alive, dead, in the tomb and alive again; an unrecognised stored state stays as it is.
void cycleAliveState(PlayerRecord& player, StatusFields& status) {
  std::string& alive = status.aliveState;
  if (alive == "Y") {
    alive = "N";
    player.hitPoints = "0";
  } else if (alive == "N") {
    alive = "T";
  } else if (alive == "T") {
    alive = "Y";
    if (const auto level = playerLevel(player))
      player.hitPoints = std::string(reviveHitPoints[*level - 1]);
  }
}

// A counter lives either in the status string or, for kills, in the record.
struct Counter {
  std::string_view key;
  std::string_view prompt;
  float low;
  float high;
  std::size_t width;
  std::string StatusFields::*statusField;
  std::string PlayerRecord::*recordField;
};

constexpr std::array<Counter, 5> counters{{
    {"f", "`2What is the new flirt level `$(1-6)`2?", 1, 6, singleCharacterWidth,
     &StatusFields::nextFlirtLevel, nullptr},
    {"n", "`2How many bedpost notches (0-999)?", 0, 999, counterWidth,
     &StatusFields::bedpostNotches, nullptr},
    {"i", "`2How many days since the last play (0-9)", 0, 9, singleCharacterWidth,
     &StatusFields::daysSinceLastPlay, nullptr},
    {"g", "`2How many times has the player guessed the exit (not at 12, 0-999)", 0, 999,
     counterWidth, &StatusFields::guessedCodesCount, nullptr},
    {"k", "`2How many kills has the player had (0-999)", 0, 999, killsWidth, nullptr,
     &PlayerRecord::kills},
}};

void askCounter(const Counter& counter, PlayerRecord& player, StatusFields& status) {
  console::printColoured(counter.prompt, console::stayOnLine);
  std::string text = askNumberInRange(counter.low, counter.high);
  // A fraction too long for its field is asked for again, like a number out of range.
  while (text.size() > counter.width) text = askNumberInRange(counter.low, counter.high);
  std::string& field =
      counter.statusField ? status.*counter.statusField : player.*counter.recordField;
  field = text;
}

void toggleSex(PlayerRecord& player) {
  player.sex = player.sex == "M" ? "F" : "M";
}

void askEscapeCode(PlayerRecord& player) {
  std::string answer = console::askText("What is the new four digit binary escape code");
  if (answer.size() == escapeCodeWidth && answer.find_first_not_of("01") == std::string::npos) {
    player.escapeCode = std::move(answer);
    return;
  }
  console::printText("The escape code is invalid. Only 1's and 0's.", console::printZone);
  console::printText("Press any key.", console::endLine);
  console::pauseForKey();
}

struct LevelLetter {
  std::string_view key;
  std::string_view prompt;
  std::string PlayerRecord::*field;
};

constexpr std::array<LevelLetter, 2> levelLetters{{
    {"w", "What is the new weapon level", &PlayerRecord::weapon},
    {"d", "What is the new defense level", &PlayerRecord::defense},
}};
static_assert(weaponWidth == 1 && defenseWidth == 1, "a level is one letter");

// One letter a to l, stored in upper case. Longer answers that sort between "a" and "l"
// (such as "b2") are refused: they would not fit the one-character field.
void askLevelLetter(const LevelLetter& command, PlayerRecord& player) {
  const std::string answer = console::askText(command.prompt);
  if (answer.size() == 1 && answer[0] >= 'a' && answer[0] <= 'l') {
    player.*command.field = std::string(1, static_cast<char>(answer[0] - 'a' + 'A'));
    return;
  }
  console::printText("Invalid data. Please try again.", console::endLine);
  console::pauseForKey();
}

void askBribe(PlayerRecord& player) {
  const float answer = console::askNumber(
      "How much money did the guard take to be stationed at the door (0-99999999)");
  if (answer >= 0 && answer <= largestAmount) {
    if (auto text = fittedNumberText(console::numberText(answer).substr(1), answer, bribeWidth)) {
      player.bribe = std::move(*text);
      return;
    }
  }
  console::printText("Invalid entry. Press any key.", console::endLine);
  console::waitKey();
}

void askGuardName(PlayerRecord& player) {
  std::string answer = console::askText("What is the guards name");
  while (answer.size() > guardNameWidth) answer = console::askText("What is the guards name");
  player.guardName = std::move(answer);
}

// A longer alias is ignored without a message.
void askAlias(PlayerRecord& player, PlayerEdit& edit) {
  std::string answer = console::askText("What is the new alias");
  if (answer.size() > aliasWidth) return;
  player.alias = std::move(answer);
  edit.aliasChanged = true;
}

struct FightCount {
  std::string_view key;
  std::string_view prompt;
  float most;
  std::string_view refusal;
  std::string PlayerRecord::*field;
  std::size_t width;
};

constexpr std::array<FightCount, 2> fightCounts{{
    {"o", "How many closet fights should the player have", 25,
     "Invalid data. Please choose a number between 0 and 25", &PlayerRecord::closetFights,
     closetFightsWidth},
    {"p", "How many Player fights should the player have", 3,
     "Invalid data. Please choose a number between 0 and 3.", &PlayerRecord::playerFights,
     playerFightsWidth},
}};

void askFights(const FightCount& fights, PlayerRecord& player) {
  const float answer = console::askNumber(fights.prompt);
  if (answer >= 0 && answer <= fights.most) {
    if (auto text = fittedNumberText(console::numberText(answer), answer, fights.width)) {
      player.*fights.field = std::move(*text);
      return;
    }
  }
  refuseWithKeyWait(std::string(fights.refusal));
}

struct MoneyField {
  std::string_view key;
  std::string_view prompt;
  std::string PlayerRecord::*field;
};

constexpr std::array<MoneyField, 2> moneyFields{{
    {"h", "How much money on hand", &PlayerRecord::moneyOnHand},
    {"s", "How much money should be in stash", &PlayerRecord::moneyInStash},
}};

// The allowance for the level on top of the amount held, added in double precision. At the
// top level the allowance is the ceiling less the amount, held in single precision.
double moneyLimit(const PlayerRecord& player, const std::string& amountText) {
  const float amount = console::numericValue(amountText);
  float allowance = 0;
  if (const auto level = playerLevel(player)) {
    const double entry = moneyAllowance[*level - 1];
    allowance = static_cast<float>(*level == levelCount ? entry - amount : entry);
  }
  return static_cast<double>(allowance) + static_cast<double>(amount);
}

void askMoney(const MoneyField& money, PlayerRecord& player) {
  std::string& field = player.*money.field;
  const float answer = console::askNumber(money.prompt);
  const double limit = moneyLimit(player, field);
  if (answer >= 0 && answer <= limit) {
    if (auto text = fittedNumberText(console::numberText(answer), answer, moneyWidth)) {
      field = std::move(*text);
      return;
    }
  }
  refuseWithKeyWait("Invalid data. Please choose a number between 0 and " +
                    console::numberTextDouble(limit));
}

// An answer out of range changes nothing, without a message.
void askExperience(PlayerRecord& player) {
  const float answer =
      console::askNumber("How much experience should the player have (1-99999999)");
  if (answer < 1 || answer > largestAmount) return;
  if (auto text = fittedNumberText(console::numberText(answer), answer, experienceWidth))
    player.experience = std::move(*text);
}

enum class FieldShape {
  flag,
  aliveState,
  counter,
  sex,
  escapeCode,
  levelLetter,
  bribe,
  guardName,
  alias,
  fights,
  money,
  experience,
};

struct FieldCommandKey {
  std::string_view key;
  FieldShape shape;
};

constexpr std::array<FieldCommandKey, 26> fieldCommandKeys{{
    {"1", FieldShape::flag},       {"2", FieldShape::aliveState},  {"3", FieldShape::flag},
    {"4", FieldShape::flag},       {"5", FieldShape::flag},        {"6", FieldShape::flag},
    {"7", FieldShape::flag},       {"8", FieldShape::flag},        {"9", FieldShape::flag},
    {"f", FieldShape::counter},    {"n", FieldShape::counter},     {"i", FieldShape::counter},
    {"g", FieldShape::counter},    {"k", FieldShape::counter},     {"x", FieldShape::sex},
    {"c", FieldShape::escapeCode}, {"w", FieldShape::levelLetter}, {"d", FieldShape::levelLetter},
    {"b", FieldShape::bribe},      {"u", FieldShape::guardName},   {"a", FieldShape::alias},
    {"o", FieldShape::fights},     {"h", FieldShape::money},       {"s", FieldShape::money},
    {"p", FieldShape::fights},     {"e", FieldShape::experience},
}};

template <typename Entry, std::size_t size>
constexpr const Entry* findByKey(const std::array<Entry, size>& table, std::string_view key) {
  for (const auto& entry : table)
    if (entry.key == key) return &entry;
  return nullptr;
}

// Every key of a shape that has its own table has its entry there.
constexpr bool hasShapeEntry(const FieldCommandKey& command) {
  switch (command.shape) {
    case FieldShape::flag:
      return findByKey(flagToggles, command.key) != nullptr;
    case FieldShape::counter:
      return findByKey(counters, command.key) != nullptr;
    case FieldShape::levelLetter:
      return findByKey(levelLetters, command.key) != nullptr;
    case FieldShape::fights:
      return findByKey(fightCounts, command.key) != nullptr;
    case FieldShape::money:
      return findByKey(moneyFields, command.key) != nullptr;
    default:
      return true;
  }
}
static_assert(std::ranges::all_of(fieldCommandKeys, hasShapeEntry));

}  // namespace

std::string askNumberInRange(float low, float high) {
  for (;;) {
    const float answer = console::askNumber("");
    if (low <= answer && answer <= high) return withoutSpaces(console::numberText(answer));
  }
}

void runFieldCommand(std::string_view key, PlayerRecord& player, PlayerEdit& edit) {
  const FieldCommandKey* command = findByKey(fieldCommandKeys, key);
  if (!command) return;
  switch (command->shape) {
    case FieldShape::flag:
      return toggleFlag(*findByKey(flagToggles, key), edit.status);
    case FieldShape::aliveState:
      return cycleAliveState(player, edit.status);
    case FieldShape::counter:
      return askCounter(*findByKey(counters, key), player, edit.status);
    case FieldShape::sex:
      return toggleSex(player);
    case FieldShape::escapeCode:
      return askEscapeCode(player);
    case FieldShape::levelLetter:
      return askLevelLetter(*findByKey(levelLetters, key), player);
    case FieldShape::bribe:
      return askBribe(player);
    case FieldShape::guardName:
      return askGuardName(player);
    case FieldShape::alias:
      return askAlias(player, edit);
    case FieldShape::fights:
      return askFights(*findByKey(fightCounts, key), player);
    case FieldShape::money:
      return askMoney(*findByKey(moneyFields, key), player);
    case FieldShape::experience:
      return askExperience(player);
  }
}

}  // namespace ordedit
