// The field commands' rules without a screen, as a caller without one uses them: the field by
// its name, an answer in, the stored text or the refusal out.
#include "field_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "field_commands.h"
#include "state.h"

namespace {

using ordedit::Answer;
using ordedit::FieldCommand;
using ordedit::PlayerRecord;
using ordedit::Ruling;

const FieldCommand& commandNamed(const std::string& name) {
  const FieldCommand* command = ordedit::fieldCommandNamed(name);
  if (command == nullptr) throw std::invalid_argument("no field command changes " + name);
  return *command;
}

Ruling ruleOn(const FieldCommand& command, const PlayerRecord& player, const Answer& answer) {
  const std::string noGame;
  return command.rule(command, {player, noGame, 1}, answer);
}

TEST(FieldRules, EachNameIsTheFieldItsCommandChanges) {
  // Every field holds its own name, so each command's current value is its name.
  const PlayerRecord player{
      "alias",        "moneyOnHand",  "moneyInStash", "sex",        "escapeCode", "statusString",
      "weapon",       "defense",      "hitPoints",    "experience", "level",      "lastPlayDate",
      "closetFights", "playerFights", "kills",        "guardName",  "bribe",      "recordTail"};
  const ordedit::StatusFields status{
      "canAttemptEscape",   "aliveState",        "storedAliveCharacter", "canDoSomethingCrazy",
      "hasUnfairAdvantage", "canFlirtWithNurse", "nextFlirtLevel",       "bedpostNotches",
      "daysSinceLastPlay",  "timesEscaped",      "canPlayPrank",         "unshownFlag",
      "canBeANuisance",     "hasLookedAtMap",    "guessedCodesCount",    "lookedInTrashCan"};
  for (const FieldCommand& command : ordedit::fieldCommands)
    EXPECT_EQ(ordedit::currentValue(command, player, status), command.name) << command.key;
}

// The player the rules judge for: a level and an amount of money held.
PlayerRecord atLevel(const std::string& level, const std::string& moneyOnHand = " 100") {
  PlayerRecord player;
  player.level = level;
  player.moneyOnHand = moneyOnHand;
  return player;
}

TEST(FieldRules, AnswersAreStoredInTheFieldsFormOrRefusedWithTheReason) {
  struct Case {
    std::string name;
    Answer answer;
    std::string stored;   // when accepted
    std::string refusal;  // empty: accepted
    std::optional<std::string> hitPoints = std::nullopt;
    PlayerRecord player = atLevel(" 1");
  };
  const std::string yesOrNo = "Choose Y or N.";
  const std::string flirt = "Invalid data. Please choose a number between 1 and 6.";
  const std::string upTo999 = "Invalid data. Please choose a number between 0 and 999.";
  const std::string badCode = "The escape code is invalid. Only 1's and 0's.";
  const std::string tryAgain = "Invalid data. Please try again.";
  const std::string closet = "Invalid data. Please choose a number between 0 and 25";
  const std::string money = "Invalid data. Please choose a number between 0 and  ";
  const std::string experience = "Invalid data. Please choose a number between 1 and 99999999.";
  const Case cases[] = {
      // Key presses: the display value asked for.
      {"canAttemptEscape", {"N"}, "N", ""},
      {"lookedInTrashCan", {"Y"}, "Y", ""},
      {"canFlirtWithNurse", {"y"}, "", yesOrNo},
      {"hasLookedAtMap", {""}, "", yesOrNo},
      {"sex", {"F"}, "F", ""},
      {"sex", {"m"}, "", "Choose M or F."},
      {"aliveState", {"N"}, "N", "", "0"},
      {"aliveState", {"T"}, "T", ""},
      {"aliveState", {"Y"}, "Y", "", "80", atLevel(" 5")},
      {"aliveState", {"Y"}, "Y", "", std::nullopt, atLevel("13")},
      {"aliveState", {""}, "", "Choose Y, N or T."},
      // Counters: every space removed, and it must fit.
      {"nextFlirtLevel", {"", 3}, "3", ""},
      {"nextFlirtLevel", {"", 0}, "", flirt},
      {"nextFlirtLevel", {"", 7}, "", flirt},
      {"nextFlirtLevel", {"", 2.5}, "", flirt},
      {"bedpostNotches", {"", 2.5}, "2.5", ""},
      {"bedpostNotches", {"", 1000}, "", upTo999},
      {"daysSinceLastPlay", {"", 9}, "9", ""},
      {"daysSinceLastPlay", {"", 10}, "", "Invalid data. Please choose a number between 0 and 9."},
      {"guessedCodesCount", {"", 999}, "999", ""},
      {"kills", {"", 45}, "45", ""},
      {"kills", {"", -1}, "", upTo999},
      // Texts.
      {"escapeCode", {"0101"}, "0101", ""},
      {"escapeCode", {"012"}, "", badCode},
      {"escapeCode", {"01010"}, "", badCode},
      {"escapeCode", {""}, "", badCode},
      {"weapon", {"c"}, "C", ""},
      {"defense", {"l"}, "L", ""},
      {"weapon", {"C"}, "", tryAgain},
      {"weapon", {"m"}, "", tryAgain},
      {"defense", {"b2"}, "", tryAgain},
      {"guardName", {"Gatekeeper"}, "Gatekeeper", ""},
      {"guardName", {""}, "", ""},
      {"guardName", {"Gatekeepers"}, "", "A guard name has at most 10 characters."},
      // Numbers: the number text, narrowed where it is wider than the field.
      {"bribe", {"", 500}, "500", ""},
      {"bribe", {"", 12345678}, "12345678", ""},
      {"bribe", {"", 99999999.0f}, "", "Invalid entry."},  // held as 100000000
      {"closetFights", {"", 5}, " 5", ""},
      {"closetFights", {"", 25}, "25", ""},
      {"closetFights", {"", 26}, "", closet},
      {"closetFights", {"", 2.5}, "", closet},
      {"playerFights", {"", 3}, "3", ""},
      {"playerFights", {"", 4}, "", "Invalid data. Please choose a number between 0 and 3."},
      {"experience", {"", 500}, " 500", ""},
      {"experience", {"", 12345678}, "12345678", ""},
      {"experience", {"", 0}, "", experience},
      {"experience", {"", 99999999.0f}, "", experience},
      // Money: up to the level's allowance over the amount held.
      {"moneyOnHand", {"", 550}, " 550", ""},
      {"moneyOnHand", {"", 551}, "", money + "550"},
      {"moneyInStash", {"", 450}, " 450", "", std::nullopt, atLevel(" 1", " 0")},
      {"moneyOnHand", {"", 4001}, "", money + "4000", std::nullopt, atLevel(" 2")},
      {"moneyOnHand", {"", 12345678}, "12345678", "", std::nullopt, atLevel("12")},
      {"moneyOnHand", {"", 99999997.0f}, "", money + "99999996", std::nullopt, atLevel("12")},
      {"moneyOnHand", {"", 100}, " 100", "", std::nullopt, atLevel("13")},
      {"moneyOnHand", {"", 101}, "", money + "100", std::nullopt, atLevel("13")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.answer.text + " " + std::to_string(c.answer.number));
    const Ruling ruling = ruleOn(commandNamed(c.name), c.player, c.answer);
    EXPECT_EQ(ruling.refusal, c.refusal);
    if (c.refusal.empty()) {
      EXPECT_EQ(ruling.value, c.stored);
    }
    EXPECT_EQ(ruling.hitPoints, c.hitPoints);
  }
}

}  // namespace
