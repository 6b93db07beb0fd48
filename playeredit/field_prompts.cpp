#include "field_prompts.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "keyboard.h"
#include "numbers.h"
#include "prompt.h"

namespace ordedit {

namespace {

// The display value a key press asks for: the one after the current value in the cycle, or
// the command's value for an unknown one (empty: nothing changes).
std::string nextOnKeyPress(const FieldCommand& command, const std::string& current) {
  const std::string_view cycle = command.cycle;
  const std::size_t at = current.size() == 1 ? cycle.find(current) : std::string_view::npos;
  if (at == std::string_view::npos) return std::string(command.fromUnknown);
  return std::string(1, cycle[(at + 1) % cycle.size()]);
}

// The operator's answer, or nothing when the command is left without one.
std::optional<Answer> ask(const FieldCommand& command) {
  switch (command.asking) {
    case Asking::keyPress:
      break;
    case Asking::text:
      return Answer{console::askText(command.prompt)};
    case Asking::textOrLeave: {
      std::string text = console::askText(command.prompt);
      if (text.empty() || text.size() > command.width) return std::nullopt;
      return Answer{std::move(text)};
    }
    case Asking::number:
      return Answer{{}, console::askNumber(command.prompt)};
    case Asking::numberAfterPrompt:
      return Answer{{}, console::askNumber("")};
  }
  return std::nullopt;
}

// What the screen says of a refused answer: the game's own words for the command, the limit
// after them for money; for the alias, which the game has no words for, the rule's reason.
std::string shownRefusal(const FieldCommand& command, const RuledRecord& record,
                         const Ruling& ruling) {
  if (command.refusing == Refusing::askAgainWithReason) return ruling.refusal;
  std::string words(command.refusal);
  if (command.rule == moneyWithinLimit)
    words += text::numberTextDouble(moneyLimit(record.player, record.player.*command.field));
  return words;
}

// Shows the refusal as the command does; gives whether the question is asked again.
bool showRefusal(const FieldCommand& command, const std::string& reason) {
  switch (command.refusing) {
    case Refusing::quietly:
      return false;
    case Refusing::askAgainQuietly:
      return true;
    case Refusing::askAgainWithReason:
      console::printText(reason, console::endLine);
      return true;
    case Refusing::pause:
      console::printText(reason, console::endLine);
      console::pauseForKey();
      return false;
    case Refusing::pauseAfterZone:
      console::printText(reason, console::printZone);
      console::printText("Press any key.", console::endLine);
      console::pauseForKey();
      return false;
    case Refusing::waitOnTheLine:
      console::printText(reason + " Press any key.", console::endLine);
      console::waitKey();
      return false;
    case Refusing::waitOnNextLine:
      console::printText(reason, console::endLine);
      console::printText("Press any key", console::endLine);
      console::waitKey();
      return false;
  }
  return false;
}

}  // namespace

void runFieldCommand(const FieldCommand& command, const storage::GameDirectory& game,
                     RecordVisit& visit) {
  const RuledRecord record = ruledRecordOf(game, visit);
  if (command.asking == Asking::keyPress) {
    const std::string wanted =
        nextOnKeyPress(command, currentValue(command, visit.edited, visit.status));
    if (wanted.empty()) return;
    const Ruling ruling = command.rule(command, record, {wanted});
    if (ruling.accepted()) storeValue(command, ruling.stored, visit);
    return;
  }
  if (command.asking == Asking::numberAfterPrompt)
    console::printColoured(command.prompt, console::stayOnLine);
  for (;;) {
    const std::optional<Answer> answer = ask(command);
    if (!answer) return;
    const Ruling ruling = command.rule(command, record, *answer);
    if (ruling.accepted()) return storeValue(command, ruling.stored, visit);
    if (!showRefusal(command, shownRefusal(command, record, ruling))) return;
  }
}

}  // namespace ordedit
