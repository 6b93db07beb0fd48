// The field commands' rules without a screen, as a caller without one uses them: the field by
// its name, an answer in, the stored text or the refusal out.
#include "field_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "field_commands.h"
#include "game_directory.h"
#include "player_records.h"
#include "record_visit.h"
#include "session.h"

namespace {

using ordedit::Answer;
using ordedit::FieldCommand;
using ordedit::PlayerRecord;
using ordedit::Ruling;

// Stops a misspelt name in a case table with an exception that quotes it, instead of letting the
// null pointer be dereferenced. The tests below therefore use the result without checking it.
const FieldCommand& commandNamed(const std::string& name) {
  const FieldCommand* command = ordedit::fieldCommandNamed(name);
  if (command == nullptr) throw std::invalid_argument("no field command changes " + name);
  return *command;
}

// Calls the command's rule directly, with a default-constructed game directory and player number
// 1. That serves rules that judge by the record and the answer alone. The alias rule looks through
// players.dat, so it is tested through AliasRuleTest, which has a real directory.
Ruling ruleOn(const FieldCommand& command, const PlayerRecord& player, const Answer& answer) {
  const storage::GameDirectory noGame;
  return command.rule(command, {player, noGame, 1}, answer);
}

// If a command read a neighbouring field, its current value would be that field's name and the
// comparison would show both. The values are given by position, so these lists must follow the
// order of the struct members when one is added or moved.
TEST(FieldRules, EachNameIsTheFieldItsCommandChangesByARule) {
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
  // The loop runs over the commands, not over the fields, so a field that has no command goes
  // unnoticed here.
  for (const FieldCommand& command : ordedit::fieldCommands) {
    EXPECT_EQ(ordedit::currentValue(command, player, status), command.name) << command.key;
    // ruleOn calls the rule without a null check, so each command must have one.
    EXPECT_NE(command.rule, nullptr) << command.key;
  }
}

// The player the rules judge for: a level and an amount of money held.
PlayerRecord atLevel(const std::string& level, const std::string& moneyOnHand = " 100") {
  // The other members keep their defaults. Both arguments are field text rather than numbers,
  // which is why a one-digit level is written with a leading space, as in " 1".
  PlayerRecord player;
  player.level = level;
  player.moneyOnHand = moneyOnHand;
  return player;
}

TEST(FieldRules, AnswersAreStoredInTheFieldsFormOrRefusedWithTheReason) {
  // Rows are filled by position, and the last two members may be left off: the row then expects no
  // change of hit points and is judged for a level 1 player holding 100.
  struct Case {
    std::string name;
    Answer answer;
    std::string stored;   // when accepted
    std::string refusal;  // empty: accepted
    // Hit points the ruling sets besides the field itself; nullopt means it leaves them alone. In
    // the table only aliveState sets them: N gives 0, Y gives 80 at level 5, while T, or Y at
    // level 13, gives none.
    std::optional<std::string> hitPoints = std::nullopt;
    PlayerRecord player = atLevel(" 1");
  };
  // The rule in full, as the command line says it; the screens show the game's own words.
  const std::string yesOrNo = "Choose Y or N.";
  const std::string flirt = "Choose a number from 1 to 6.";
  const std::string upTo999 = "Choose a number from 0 to 999.";
  const std::string badCode = "Give exactly 4 characters, each 0 or 1.";
  const std::string letter = "Give one letter from a to l (it is stored in upper case).";
  const std::string closet = "Choose a number from 0 to 25.";
  const std::string experience = "Choose a number from 1 to 99999999.";
  // The limit is the money on hand plus the level's allowance, also when the stash is what
  // changes. At level 1 the allowance is 450, so a player holding 100 may enter 550 but not 551,
  // and one holding 0 may still enter 450.
  const auto money = [](const std::string& limit, const std::string& level) {
    return "Choose a number from 0 to " + limit + " (the amount held and the allowance of level " +
           level + ").";
  };
  // The width comes with its noun, so that a field of one can say "1 character". The text is the
  // one that would have been stored, after any spaces were dropped.
  const auto wider = [](const std::string& text, const std::string& width) {
    return "Stored as \"" + text + "\", it would not fit the field's " + width + ".";
  };
  // An answer carries a text, or an empty text and a number. The range is judged before the width:
  // 1000 for bedpostNotches gets the range message although it is also too wide, while 2.5 for
  // nextFlirtLevel is in range and fails on width. Near 100 million a float moves in steps of 8,
  // so 99999997.0f is really 100000000, above the level 12 limit of 99999996.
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
      {"nextFlirtLevel", {"", 2.5}, "", wider("2.5", "1 character")},
      {"bedpostNotches", {"", 2.5}, "2.5", ""},
      {"bedpostNotches", {"", 1000}, "", upTo999},
      {"daysSinceLastPlay", {"", 9}, "9", ""},
      {"daysSinceLastPlay", {"", 10}, "", "Choose a number from 0 to 9."},
      {"guessedCodesCount", {"", 999}, "999", ""},
      {"kills", {"", 45}, "45", ""},
      {"kills", {"", -1}, "", upTo999},
      {"kills", {"", 1.25}, "", wider("1.25", "3 characters")},
      // Texts.
      {"escapeCode", {"0101"}, "0101", ""},
      {"escapeCode", {"012"}, "", badCode},
      {"escapeCode", {"01010"}, "", badCode},
      {"escapeCode", {""}, "", badCode},
      {"weapon", {"c"}, "C", ""},
      {"defense", {"l"}, "L", ""},
      {"weapon", {"C"}, "", letter},
      {"weapon", {"m"}, "", letter},
      {"defense", {"b2"}, "", letter},
      {"guardName", {"Gatekeeper"}, "Gatekeeper", ""},
      {"guardName", {""}, "", ""},
      {"guardName", {"Gatekeepers"}, "", "At most 10 characters fit the field."},
      // Numbers: the number text, narrowed where it is wider than the field.
      {"bribe", {"", 500}, "500", ""},
      {"bribe", {"", 12345678}, "12345678", ""},
      {"bribe", {"", 99999999.0f}, "", "Choose a number from 0 to 99999999."},  // 100000000
      {"closetFights", {"", 5}, " 5", ""},
      {"closetFights", {"", 25}, "25", ""},
      {"closetFights", {"", 26}, "", closet},
      {"closetFights", {"", 2.5}, "", wider("2.5", "2 characters")},
      {"playerFights", {"", 3}, "3", ""},
      {"playerFights", {"", 4}, "", "Choose a number from 0 to 3."},
      {"experience", {"", 500}, " 500", ""},
      {"experience", {"", 12345678}, "12345678", ""},
      {"experience", {"", 0}, "", experience},
      {"experience", {"", 99999999.0f}, "", experience},
      // Money: up to the level's allowance over the amount held.
      {"moneyOnHand", {"", 550}, " 550", ""},
      {"moneyOnHand", {"", 551}, "", money("550", "1")},
      {"moneyInStash", {"", 450}, " 450", "", std::nullopt, atLevel(" 1", " 0")},
      {"moneyOnHand", {"", 4001}, "", money("4000", "2"), std::nullopt, atLevel(" 2")},
      {"moneyOnHand", {"", 12345678}, "12345678", "", std::nullopt, atLevel("12")},
      {"moneyOnHand", {"", 99999997.0f}, "", money("99999996", "12"), std::nullopt, atLevel("12")},
      // Within the limit of a hand-edited amount, but wider than the field.
      {"moneyOnHand",
       {"", 9e9f},
       "",
       wider("8.999999E+09", "8 characters"),
       std::nullopt,
       atLevel(" 4", " 9e9")},
      {"moneyOnHand", {"", 100}, " 100", "", std::nullopt, atLevel("13")},
      {"moneyOnHand",
       {"", 101},
       "",
       "Choose a number from 0 to 100 (the amount held: a level outside 1 to 12 has none).",
       std::nullopt,
       atLevel("13")},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.name + " " + c.answer.text + " " + std::to_string(c.answer.number));
    const Ruling ruling = ruleOn(commandNamed(c.name), c.player, c.answer);
    EXPECT_EQ(ruling.refusal, c.refusal);
    // A refused row leaves its stored text empty as a filler, so that text is compared for
    // accepted rows only. The hit points below are compared for both, as a refusal must not set
    // them either.
    if (c.refusal.empty()) {
      EXPECT_EQ(ruling.stored.text, c.stored);
    }
    EXPECT_EQ(ruling.stored.hitPoints, c.hitPoints);
  }
}

// The alias rule searches players.dat: Alice, Bob (the record judged for), and Dan in red.
class AliasRuleTest : public ::testing::Test {
 protected:
  // The records are joined without a separator, and their order gives the player numbers: Alice is
  // 1, Bob 2 and Dan 3.
  void SetUp() override {
    std::string records;
    for (const char* alias : {"Alice", "Bob", "`4Dan"}) {
      test_support::PlayerFields fields;
      fields.alias = alias;
      records += test_support::playerRecordBytes(fields);
    }
    dir.write("players.dat", records);
  }
  // The record passed is a default one that does not carry Bob's handle; the number 2 is what ties
  // the call to his place in the file. If SetUp changes the order, this number must change with
  // it.
  std::string refusalOf(const std::string& alias) const {
    const PlayerRecord bob;
    const storage::GameDirectory game(dir.prefix());
    return ordedit::ruleOnText(commandNamed("alias"), {bob, game, 2}, alias).refusal;
  }
  test_support::GameDirectory dir;
};

// Handles are compared without regard to case, so "aLICE" clashes with Alice, and "BOB" passes
// only because it is the judged player's own. The first character may be code 128 (\x80) but not
// 129 (\x81). The deletion mark is accepted in its exact upper-case form and refused in other
// spellings.
TEST_F(AliasRuleTest, RefusesWhatWouldHideOrMergePlayers) {
  const std::string lead =
      "A handle cannot begin with a space or an accented letter (any code above 128).";
  const std::string another = "Another player already has this handle.";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Robert", ""},
      {"BOB", ""},  // its own record: a rename
      {"Dan", ""},  // colour codes compare as they are
      {"\x80ngel", ""},
      {"DELETED2", ""},  // deleting by rename
      {"Fifteen letters", ""},
      {"Sixteen letters!", "A handle has at most 15 characters."},
      {"", "A handle cannot be empty."},
      {" Bob", lead},
      {"\x01Bob", lead},
      {"\x81ngel", lead},
      {"Bobby ", "A handle cannot end with a space."},
      {"Bo,b", "A handle cannot hold a comma."},
      {"deleted2", "DELETED2 is the mark of a deleted player."},
      {"Deleted2", "DELETED2 is the mark of a deleted player."},
      {"aLICE", another},
      {"`4dAN", another},
  };
  for (const auto& [alias, refusal] : cases) EXPECT_EQ(refusalOf(alias), refusal) << alias;
  // A revived player's handle cannot be the marker in any case.
  EXPECT_EQ(ordedit::aliasRefusal(storage::GameDirectory(dir.prefix()), "DELETED2", 2),
            "DELETED2 is the mark of a deleted player.");
  // Judging handles, accepted ones included, leaves the file at its three records.
  EXPECT_EQ(dir.read("players.dat").size(), 3 * ordedit::recordSize);
}

// Here the answer arrives as typed text and the result lands in the visit. The text is first read
// as the field needs it: empty counts as 0, outer spaces are ignored, &H10 is hexadecimal for 16,
// and 1E40 exceeds what a single-precision number can hold. The command's rule then decides, so 0
// is a valid number but still refused for experience.
TEST(FieldRules, AValueGivenAsTextIsStoredByTheCommandsRuleOrRefused) {
  struct Case {
    std::string name;
    std::string text;
    // For a refused row this is the starting value set in the loop below, which proves that a
    // refusal leaves the field as it was.
    std::string stored;   // the field afterwards
    std::string refusal;  // empty: stored
    // The default equals the starting hit points, so a row that omits it expects them untouched.
    std::string hitPoints = " 20";
  };
  const Case cases[] = {
      {"closetFights", " 5 ", " 5", ""},
      {"closetFights", "", " 0", ""},
      {"closetFights", "5x", " 5", "Not a number."},
      {"bribe", "1E40", "50", "Overflow: too large a number for the game."},
      {"bribe", "&H10", "16", ""},
      {"experience", "0", " 10", "Choose a number from 1 to 99999999."},
      {"nextFlirtLevel", "6", "6", ""},
      {"weapon", "c", "C", ""},
      {"guardName", "Gatekeeper", "Gatekeeper", ""},
      {"canAttemptEscape", "N", "N", ""},
      {"canAttemptEscape", "no", "Y", "Choose Y or N."},
      {"sex", "F", "F", ""},
      {"aliveState", "N", "N", "", "0"},
      {"aliveState", "T", "T", ""},
      // Already alive: nothing changes, the hit points included.
      {"aliveState", "Y", "Y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "=" + c.text);
    // A new visit for each row keeps one row's change from reaching the next.
    ordedit::RecordVisit visit;
    visit.number = 1;
    // A reference, as status is below: the expectations must see what applyFieldText writes into
    // the visit, and a copy would still show the starting values.
    PlayerRecord& player = visit.edited;
    player.level = " 1";
    player.hitPoints = " 20";
    player.closetFights = " 5";
    player.experience = " 10";
    player.bribe = "50";
    player.weapon = "A";
    player.sex = "M";
    ordedit::StatusFields& status = visit.status;
    status.canAttemptEscape = "Y";
    status.aliveState = "Y";
    status.nextFlirtLevel = "1";
    const FieldCommand& command = commandNamed(c.name);
    const auto refusal = ordedit::applyFieldText(command, c.text, {}, visit);
    // No refusal comes back as nullopt, which value_or turns into the empty text that marks a
    // stored row.
    EXPECT_EQ(refusal.value_or(""), c.refusal);
    EXPECT_EQ(ordedit::currentValue(command, player, status), c.stored);
    EXPECT_EQ(player.hitPoints, c.hitPoints);
  }
  // A dead player brought back gets the hit points of the level.
  ordedit::RecordVisit visit;
  visit.edited.level = " 5";
  // The starting state makes the difference: from T the answer Y sets 80 hit points for level 5,
  // whereas the table's last row starts at Y and keeps its 20.
  visit.status.aliveState = "T";
  EXPECT_EQ(ordedit::applyFieldText(commandNamed("aliveState"), "Y", {}, visit), std::nullopt);
  EXPECT_EQ(visit.edited.hitPoints, "80");
}

}  // namespace
