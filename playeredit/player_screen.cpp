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

// A line of the screen's values: where it stands, its label, and the record field or status
// sub-field it shows (the one it does not is null). A line at row `below` goes on the row after
// the line printed before it, so that a name longer than a row pushes the lines below it down.
struct ValueLine {
  int row;
  int column;
  std::string_view label;
  std::string PlayerRecord::*field = nullptr;
  std::string StatusFields::*subField = nullptr;
};

constexpr int below = 0;
constexpr int left = 1;
constexpr int right = 40;

// The values after the name and the alias: the record on the left, below them, and the status
// values on the right from row 5; the digits are the flag commands' keys.
constexpr std::array<ValueLine, 29> valueLines{{
    {below, left, "`2Money in (`$h`2)and: `@", &PlayerRecord::moneyOnHand},
    {below, left, "`2Money in (`$s`2)tash: `@", &PlayerRecord::moneyInStash},
    {below, left, "`2Se(`$x`2): `@", &PlayerRecord::sex},
    {below, left, "`2Escape (`$C`2)ode: `@", &PlayerRecord::escapeCode},
    {below, left, "`2(`$W`2)eapon: `@", &PlayerRecord::weapon},
    {below, left, "`2(`$D`2)efense: `@", &PlayerRecord::defense},
    {below, left, "`2Hit Points: `@", &PlayerRecord::hitPoints},
    {below, left, "`2(`$E`2)xperience: `@", &PlayerRecord::experience},
    {below, left, "`2Level: `@", &PlayerRecord::level},
    {below, left, "`2Date of last play: `@", &PlayerRecord::lastPlayDate},
    {below, left, "`2Cl(`$o`2)set fights: `@", &PlayerRecord::closetFights},
    {below, left, "`2(`$P`2)layer fights remaining: `@", &PlayerRecord::playerFights},
    {below, left, "`2(`$K`2)ills: `@", &PlayerRecord::kills},
    {below, left, "`2G(`$u`2)ard name: `@", &PlayerRecord::guardName},
    {below, left, "`2(`$B`2)ribe: `@", &PlayerRecord::bribe},
    {5, right, "`$1`2)Can Attempt Escape: `@", nullptr, &StatusFields::canAttemptEscape},
    {6, right, "`$2`2)Is player Alive: `@", nullptr, &StatusFields::aliveState},
    {7, right, "`$3`2)Can 'Do something Crazy': `@", nullptr, &StatusFields::canDoSomethingCrazy},
    {8, right, "`$4`2)Has Unfair Advantage: `@", nullptr, &StatusFields::hasUnfairAdvantage},
    {9, right, "`$5`2)Can Play Prank: `@", nullptr, &StatusFields::canPlayPrank},
    {10, right, "`$6`2)Can 'Be a Nuisance': `@", nullptr, &StatusFields::canBeANuisance},
    {11, right, "`$7`2)Looked in Trash Can (IGM): `@", nullptr, &StatusFields::lookedInTrashCan},
    {12, right, "`$8`2)Has looked at map: `@", nullptr, &StatusFields::hasLookedAtMap},
    {13, right, "`$9`2)Can Flirt with Nurse: `@", nullptr, &StatusFields::canFlirtWithNurse},
    {14, right, "`2Next Available (`$F`2)lirt: `@", nullptr, &StatusFields::nextFlirtLevel},
    {15, right, "`2Bedpost (`$N`2)otches: `@", nullptr, &StatusFields::bedpostNotches},
    {16, right, "`2Days s(`$i`2)nce Last Play: `@", nullptr, &StatusFields::daysSinceLastPlay},
    {17, right, "`2Times Escaped: `@", nullptr, &StatusFields::timesEscaped},
    {18, right, "`2(`$G`2)uessed codes count: `@", nullptr, &StatusFields::guessedCodesCount},
}};

// The command key a label shows in yellow, as "`$h" in "Money in (`$h`2)and", lower-cased; '\0'
// for a label without one.
constexpr char keyShownIn(std::string_view label) {
  const std::size_t at = label.find("`$");
  return at == std::string_view::npos || at + 2 >= label.size()
             ? '\0'
             : console::lowerCased(label[at + 2]);
}

// The key of the field command that changes the line's field or sub-field, or '\0' for none.
// (Keys, not pointers: a sanitizer build cannot compare an address with null in a constant.)
constexpr char keyOfField(std::string PlayerRecord::*field) {
  for (const FieldCommand& command : fieldCommands)
    if (field && command.field == field) return command.key[0];
  return '\0';
}

constexpr char keyOfLine(const ValueLine& line) {
  if (line.field) return keyOfField(line.field);
  for (const FieldCommand& command : fieldCommands)
    if (command.subField == line.subField) return command.key[0];
  return '\0';
}

// Each line shows one value, a field or a sub-field, and a line that follows the one before it
// is in the left column, below the name.
constexpr bool eachLineStandsRight() {
  for (const ValueLine& line : valueLines)
    if ((line.field == nullptr) == (line.subField == nullptr) ||
        (line.row == below && line.column != left))
      return false;
  return true;
}
static_assert(eachLineStandsRight(),
              "a value line names both a field and a sub-field (or none), or follows the line "
              "before it in the right column");

// Every field command's key shows in the label of its field's line, and no label shows a key
// that is not its field's command: a command added to the table needs its key in the label.
constexpr bool labelsShowTheFieldCommands() {
  const char alias = keyOfField(&PlayerRecord::alias);
  if (keyShownIn(activePlayerScreen.aliasLabel) != alias ||
      keyShownIn(deletedPlayerScreen.aliasLabel) != alias)
    return false;
  std::size_t shown = alias != '\0' ? 1 : 0;
  for (const ValueLine& line : valueLines) {
    const char key = keyOfLine(line);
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
  const auto value = [&](const ValueLine& line) -> const std::string& {
    return line.field ? player.*line.field : status.*line.subField;
  };
  for (const ValueLine& line : valueLines)
    if (line.row == below) printLabelled(line.label, value(line));
  console::printColoured(variant.menuLine, console::endLine);
  for (const ValueLine& line : valueLines) {
    if (line.row == below) continue;
    console::moveCursor(line.row, line.column);
    printLabelled(line.label, value(line));
  }
}

std::string readCommandKey() {
  console::moveCursor(promptRow, 1);
  console::printColoured(commandPrompt, console::endLine);
  return console::lowerCased(console::nextKey());
}

}  // namespace ordedit
