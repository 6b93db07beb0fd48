#include "field_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "counted.h"
#include "field_commands.h"
#include "numbers.h"
#include "player_file.h"

namespace ordedit {

namespace {

constexpr std::size_t levelCount = 12;
// The most money any level may hold. Compared in double precision, so a typed 99999999, held
// as 100000000, is over it.
constexpr double moneyCeiling = 99999999;

// Hit points given back when a player's alive state goes from "T" to "Y", by level.
constexpr auto reviveHitPoints = std::to_array<std::string_view>(
    {"20", "30", "40", "60", "80", "100", "120", "140", "200", "300", "450", "700"});
static_assert(reviveHitPoints.size() == levelCount);

// How far money may be raised above its current amount, by level. The top level's entry is
// the ceiling: its allowance is what is left below it.
constexpr auto moneyAllowance =
    std::to_array<double>({450, 3900, 10500, 29500, 99999, 199990, 399990, 799990, 3500000, 7900000,
                           19500000, moneyCeiling});
static_assert(moneyAllowance.size() == levelCount);

// Made in place rather than through Ruling::accept: check asks the rules of every record.
Ruling accepted(std::string value) {
  Ruling ruling;
  ruling.stored.text = std::move(value);
  return ruling;
}

Ruling refused(std::string reason) {
  return Ruling::refuse(std::move(reason));
}

std::string numberInForm(float value, NumberForm form) {
  std::string text = text::numberText(value);
  switch (form) {
    case NumberForm::numberText:
      break;
    case NumberForm::withoutFirstCharacter:
      text.erase(0, 1);
      break;
    case NumberForm::withoutSpaces:
      std::erase(text, ' ');
      break;
  }
  return text;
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

// A whole number of the rules (a range's end, a limit) as the refusals write it: its digits.
std::string plainNumber(double value) {
  std::string text = text::numberTextDouble(value);
  if (text.starts_with(' ')) text.erase(0, 1);
  return text;
}

// "Choose a number from 0 to 999", for a refusal to end.
std::string rangeRefusal(double low, double high) {
  return "Choose a number from " + plainNumber(low) + " to " + plainNumber(high);
}

// A number in range whose text is wider than its field: the layout of the record would shift.
std::string widthRefusal(std::string numberText, std::size_t width) {
  if (numberText.starts_with(' ')) numberText.erase(0, 1);
  return "Stored as \"" + numberText + "\", it would not fit the field's " +
         text::counted(static_cast<long long>(width), "character", "characters") + ".";
}

// "Choose Y or N.", "Choose Y, N or T.": the display values a key press steps through.
std::string cycleRefusal(std::string_view cycle) {
  std::string choices;
  for (std::size_t i = 0; i < cycle.size(); ++i) {
    if (i > 0) choices += i + 1 == cycle.size() ? " or " : ", ";
    choices += cycle[i];
  }
  return "Choose " + choices + ".";
}

// Whether the search by alias finds `alias` in a record other than `ownRecord`.
bool aliasTakenElsewhere(const storage::GameDirectory& game, const std::string& alias,
                         long ownRecord) {
  const std::optional<FoundRecord> found = findRecord(game, alias);
  return found && found->number != ownRecord;
}

}  // namespace

std::optional<std::size_t> playerLevel(const PlayerRecord& player) {
  const float value = text::numericValue(player.level);
  for (std::size_t level = 1; level <= levelCount; ++level)
    if (value == static_cast<float>(level)) return level;
  return std::nullopt;
}

double moneyLimit(const PlayerRecord& player, const std::string& amountText) {
  const float amount = text::numericValue(amountText);
  float allowance = 0;
  if (const auto level = playerLevel(player)) {
    const double entry = moneyAllowance[*level - 1];
    allowance = static_cast<float>(*level == levelCount ? entry - amount : entry);
  }
  return static_cast<double>(allowance) + static_cast<double>(amount);
}

Ruling oneOfTheCycle(const FieldCommand& command, const RuledRecord&, const Answer& answer) {
  if (answer.text.size() != 1 || command.cycle.find(answer.text) == std::string_view::npos)
    return refused(cycleRefusal(command.cycle));
  return accepted(answer.text);
}

Ruling aliveState(const FieldCommand& command, const RuledRecord& record, const Answer& answer) {
  Ruling ruling = oneOfTheCycle(command, record, answer);
  if (!ruling.accepted()) return ruling;
  if (answer.text == "N") ruling.stored.hitPoints = "0";
  if (answer.text == "Y")
    if (const auto level = playerLevel(record.player))
      ruling.stored.hitPoints = std::string(reviveHitPoints[*level - 1]);
  return ruling;
}

Ruling numberInRange(const FieldCommand& command, const RuledRecord&, const Answer& answer) {
  const double number = answer.number;
  if (number < command.low || number > command.high)
    return refused(rangeRefusal(command.low, command.high) + ".");
  const std::string form = numberInForm(answer.number, command.form);
  auto text = fittedNumberText(form, answer.number, command.width);
  if (!text) return refused(widthRefusal(form, command.width));
  return accepted(std::move(*text));
}

Ruling moneyWithinLimit(const FieldCommand& command, const RuledRecord& record,
                        const Answer& answer) {
  const double limit = moneyLimit(record.player, record.player.*command.field);
  const double number = answer.number;
  if (number < 0 || number > limit) {
    const auto level = playerLevel(record.player);
    return refused(
        rangeRefusal(0, limit) +
        (level ? " (the amount held and the allowance of level " + std::to_string(*level) + ")."
               : " (the amount held: a level outside 1 to 12 has none)."));
  }
  const std::string form = text::numberText(answer.number);
  auto text = fittedNumberText(form, answer.number, command.width);
  if (!text) return refused(widthRefusal(form, command.width));
  return accepted(std::move(*text));
}

Ruling binaryDigits(const FieldCommand& command, const RuledRecord&, const Answer& answer) {
  const std::string& code = answer.text;
  if (code.size() != command.width || code.find_first_not_of("01") != std::string::npos)
    return refused("Give exactly " +
                   text::counted(static_cast<long long>(command.width), "character", "characters") +
                   ", each 0 or 1.");
  return accepted(code);
}

// Longer answers that sort between "a" and "l" (such as "b2") are refused: they would not fit
// the one-character field.
Ruling levelLetter(const FieldCommand&, const RuledRecord&, const Answer& answer) {
  const std::string& letter = answer.text;
  if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'l')
    return refused("Give one letter from a to l (it is stored in upper case).");
  return accepted(upperCased(letter));
}

Ruling textThatFits(const FieldCommand& command, const RuledRecord&, const Answer& answer) {
  if (answer.text.size() > command.width)
    return refused(
        "At most " +
        text::counted(static_cast<long long>(command.width), "character fits", "characters fit") +
        " the field.");
  return accepted(answer.text);
}

Ruling newAlias(const FieldCommand&, const RuledRecord& record, const Answer& answer) {
  if (answer.text == deletedMarker) return accepted(answer.text);
  if (const auto fault = aliasRefusal(record.game, answer.text, record.recordNumber))
    return refused(std::string(*fault));
  return accepted(answer.text);
}

Ruling ruleOnText(const FieldCommand& command, const RuledRecord& record, std::string_view text) {
  if (command.asking != Asking::number && command.asking != Asking::numberAfterPrompt)
    return command.rule(command, record, {std::string(text)});
  const text::ParsedNumber number = text::parseNumber(text);
  switch (number.status) {
    case text::NumberStatus::ok:
      break;
    case text::NumberStatus::notANumber:
      return refused("Not a number.");
    case text::NumberStatus::overflow:
      return refused("Overflow: too large a number for the game.");
  }
  return command.rule(command, record, {{}, number.value});
}

std::optional<std::string_view> aliasRefusal(const storage::GameDirectory& game,
                                             const std::string& alias, long ownRecord) {
  if (const auto fault = aliasShapeRefusal(alias)) return fault;
  if (aliasTakenElsewhere(game, alias, ownRecord)) return "Another player already has this handle.";
  return std::nullopt;
}

std::optional<std::string_view> aliasShapeRefusal(const std::string& alias) {
  if (alias.size() > aliasWidth) return "A handle has at most 15 characters.";
  if (alias.empty()) return "A handle cannot be empty.";
  const auto lead = static_cast<unsigned char>(alias.front());
  if (lead <= ' ' || lead >= 129)
    return "A handle cannot begin with a space or an accented letter (any code above 128).";
  if (alias.back() == ' ') return "A handle cannot end with a space.";
  if (alias.find(',') != std::string::npos) return "A handle cannot hold a comma.";
  if (upperCased(alias) == deletedMarker) return "DELETED2 is the mark of a deleted player.";
  return std::nullopt;
}

}  // namespace ordedit
