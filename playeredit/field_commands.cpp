#include "field_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace ordedit {

namespace {

// That every row has a rule is left to the tests: a sanitizer build cannot compare a
// function's address with null in a constant.
constexpr bool isWellFormed(const FieldCommand& command) {
  const bool oneTarget = (command.field == nullptr) != (command.subField == nullptr);
  const bool asksAsItShould =
      command.asking == Asking::keyPress ? !command.cycle.empty() : !command.prompt.empty();
  return command.key.size() == 1 && !command.name.empty() && oneTarget && asksAsItShould;
}
static_assert(std::ranges::all_of(fieldCommands, isWellFormed));

// A refusal the screen shows comes with the game's words for it, and only such a refusal does;
// the alias command shows its rule's reason.
constexpr bool showsTheGamesWords(Refusing refusing) {
  return refusing == Refusing::pause || refusing == Refusing::pauseAfterZone ||
         refusing == Refusing::waitOnTheLine || refusing == Refusing::waitOnNextLine;
}
constexpr bool hasWordsIfItShowsThem(const FieldCommand& command) {
  return showsTheGamesWords(command.refusing) == !command.refusal.empty();
}
static_assert(std::ranges::all_of(fieldCommands, hasWordsIfItShowsThem),
              "a field command whose refusal the screen shows needs the game's words for it");

// No key and no name is in the table twice.
constexpr bool isTheOnlyOneOfItsKeyAndName(const FieldCommand& command) {
  return fieldCommandFor(command.key) == &command && fieldCommandNamed(command.name) == &command;
}
static_assert(std::ranges::all_of(fieldCommands, isTheOnlyOneOfItsKeyAndName));

}  // namespace

const std::string& currentValue(const FieldCommand& command, const PlayerRecord& player,
                                const StatusFields& status) {
  return command.field ? player.*command.field : status.*command.subField;
}

void storeValue(const FieldCommand& command, const StoredValue& value, RecordVisit& visit) {
  std::string& field = command.field ? visit.edited.*command.field : visit.status.*command.subField;
  field = value.text;
  if (value.hitPoints) visit.edited.hitPoints = *value.hitPoints;
  if (command.field == &PlayerRecord::alias) visit.aliasChanged = true;
}

std::optional<std::string> applyFieldText(const FieldCommand& command, std::string_view text,
                                          const storage::GameDirectory& game, RecordVisit& visit) {
  if (command.asking == Asking::keyPress &&
      text == currentValue(command, visit.edited, visit.status))
    return std::nullopt;
  const Ruling ruling = ruleOnText(command, ruledRecordOf(game, visit), text);
  if (!ruling.accepted()) return ruling.refusal;
  storeValue(command, ruling.stored, visit);
  return std::nullopt;
}

}  // namespace ordedit
