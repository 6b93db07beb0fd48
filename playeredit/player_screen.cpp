#include "player_screen.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console.h"
#include "keyboard.h"

namespace ordedit {

namespace {

constexpr std::string_view realNameLabel = "`2Real Name: `@";

struct RecordLine {
  std::string_view label;
  std::string PlayerRecord::*field;
};

// Rows 7 to 21, after the name and the alias.
constexpr std::array<RecordLine, 15> recordLines{{
    {"`2Money in (`$h`2)and: `@", &PlayerRecord::moneyOnHand},
    {"`2Money in (`$s`2)tash: `@", &PlayerRecord::moneyInStash},
    {"`2Se(`$x`2): `@", &PlayerRecord::sex},
    {"`2Escape (`$C`2)ode: `@", &PlayerRecord::escapeCode},
    {"`2(`$W`2)eapon: `@", &PlayerRecord::weapon},
    {"`2(`$D`2)efense: `@", &PlayerRecord::defense},
    {"`2Hit Points: `@", &PlayerRecord::hitPoints},
    {"`2(`$E`2)xperience: `@", &PlayerRecord::experience},
    {"`2Level: `@", &PlayerRecord::level},
    {"`2Date of last play: `@", &PlayerRecord::lastPlayDate},
    {"`2Cl(`$o`2)set fights: `@", &PlayerRecord::closetFights},
    {"`2(`$P`2)layer fights remaining: `@", &PlayerRecord::playerFights},
    {"`2(`$K`2)ills: `@", &PlayerRecord::kills},
    {"`2G(`$u`2)ard name: `@", &PlayerRecord::guardName},
    {"`2(`$B`2)ribe: `@", &PlayerRecord::bribe},
}};

struct StatusLine {
  std::string_view label;
  std::string StatusFields::*field;
};

// Rows 5 to 18 from column 40; the digits are the flag commands' keys.
constexpr int statusFirstRow = 5;
constexpr int statusColumn = 40;
constexpr std::array<StatusLine, 14> statusLines{{
    {"`$1`2)Can Attempt Escape: `@", &StatusFields::canAttemptEscape},
    {"`$2`2)Is player Alive: `@", &StatusFields::aliveState},
    {"`$3`2)Can 'Do something Crazy': `@", &StatusFields::canDoSomethingCrazy},
    {"`$4`2)Has Unfair Advantage: `@", &StatusFields::hasUnfairAdvantage},
    {"`$5`2)Can Play Prank: `@", &StatusFields::canPlayPrank},
    {"`$6`2)Can 'Be a Nuisance': `@", &StatusFields::canBeANuisance},
    {"`$7`2)Looked in Trash Can (IGM): `@", &StatusFields::lookedInTrashCan},
    {"`$8`2)Has looked at map: `@", &StatusFields::hasLookedAtMap},
    {"`$9`2)Can Flirt with Nurse: `@", &StatusFields::canFlirtWithNurse},
    {"`2Next Available (`$F`2)lirt: `@", &StatusFields::nextFlirtLevel},
    {"`2Bedpost (`$N`2)otches: `@", &StatusFields::bedpostNotches},
    {"`2Days s(`$i`2)nce Last Play: `@", &StatusFields::daysSinceLastPlay},
    {"`2Times Escaped: `@", &StatusFields::timesEscaped},
    {"`2(`$G`2)uessed codes count: `@", &StatusFields::guessedCodesCount},
}};

// The command key a label shows in yellow, as "`$h" in "Money in (`$h`2)and", lower-cased; '\0'
// for a label without one.
constexpr char keyShownIn(std::string_view label) {
  const std::size_t at = label.find("`$");
  return at == std::string_view::npos || at + 2 >= label.size()
             ? '\0'
             : console::lowerCased(label[at + 2]);
}

// The key of the field command that changes the field or sub-field, or '\0' for none. (Keys,
// not pointers: a sanitizer build cannot compare an address with null in a constant.)
constexpr char keyOfField(std::string PlayerRecord::*field) {
  for (const FieldCommand& command : fieldCommands)
    if (command.field == field) return command.key[0];
  return '\0';
}

constexpr char keyOfSubField(std::string StatusFields::*subField) {
  for (const FieldCommand& command : fieldCommands)
    if (command.subField == subField) return command.key[0];
  return '\0';
}

// Every field command's key shows in the label of its field's line, and no label shows a key
// that is not its field's command: a command added to the table needs its key in the label.
constexpr bool labelsShowTheFieldCommands() {
  const char alias = keyOfField(&PlayerRecord::alias);
  if (keyShownIn(activePlayerScreen.aliasLabel) != alias ||
      keyShownIn(deletedPlayerScreen.aliasLabel) != alias)
    return false;
  std::size_t shown = alias != '\0' ? 1 : 0;
  for (const auto& line : recordLines) {
    const char key = keyOfField(line.field);
    if (keyShownIn(line.label) != key) return false;
    if (key != '\0') ++shown;
  }
  for (const auto& line : statusLines) {
    const char key = keyOfSubField(line.field);
    if (keyShownIn(line.label) != key) return false;
    if (key != '\0') ++shown;
  }
  return shown == fieldCommands.size();
}
static_assert(labelsShowTheFieldCommands(),
              "each field command's key shows in yellow in its field's label, as (`$h`2) in "
              "\"Money in (h)and\", and no other label shows a key");

constexpr int promptRow = 23;
constexpr std::string_view commandPrompt = "`$Press a command letter.";

// A label and its value in one call, so the value shows in the colour the label ends in.
void printLabelled(std::string_view label, const std::string& value) {
  std::string line(label);
  line += value;
  console::printColoured(line, console::endLine);
}

}  // namespace

void drawPlayerScreen(const ScreenVariant& variant, const std::string& bbsName,
                      const PlayerRecord& player, const StatusFields& status) {
  console::showBanner();
  console::printText("", console::endLine);
  printLabelled(realNameLabel, bbsName);
  printLabelled(variant.aliasLabel, player.alias);
  for (const auto& line : recordLines) printLabelled(line.label, player.*line.field);
  console::printColoured(variant.menuLine, console::endLine);
  int row = statusFirstRow;
  for (const auto& line : statusLines) {
    console::moveCursor(row++, statusColumn);
    printLabelled(line.label, status.*line.field);
  }
}

std::string readCommandKey() {
  console::moveCursor(promptRow, 1);
  console::printColoured(commandPrompt, console::endLine);
  return console::lowerCased(console::nextKey());
}

}  // namespace ordedit
