// The rules of the field commands: what the operator gives in, the text to store or the reason
// for refusing it out. They are the same for the edit screens and for any caller without a
// screen; only the alias rule reads a file (it searches players.dat for the other players).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game_directory.h"
#include "player_record.h"
#include "record_visit.h"
#include "verdict.h"

namespace ordedit {

struct FieldCommand;  // field_commands.h: the command whose rule is asked

// What the operator gives: the typed text, or for a command of one key press the display value
// it asks for; for a numeric question, the number read from the answer.
struct Answer {
  std::string text;
  float number = 0;
};

// What an accepted value stores: the text of the command's field, and the hit points that go
// with a new alive state.
struct StoredValue {
  std::string text;
  std::optional<std::string> hitPoints;
};

// A rule's verdict: the value to store, or why it is refused, the rule stated in full (the
// range, the width of the field, ...). The screens show the game's own words instead
// (FieldCommand::refusal); the command line shows these.
using Ruling = text::Verdict<StoredValue>;

// The record a value is judged for: its fields as they are (the level, the amount held) and
// the number of its record in players.dat, which the alias rule does not count as another's.
// A visit's edited record (ruledRecordOf), or a record that check reads.
struct RuledRecord {
  const PlayerRecord& player;
  const storage::GameDirectory& game;
  long recordNumber;
};

inline RuledRecord ruledRecordOf(const storage::GameDirectory& game, const RecordVisit& visit) {
  return {visit.edited, game, visit.number};
}

using Rule = Ruling (*)(const FieldCommand& command, const RuledRecord& record,
                        const Answer& answer);

// One of the display values the command's key steps through ("Y" or "N", "M" or "F").
Ruling oneOfTheCycle(const FieldCommand& command, const RuledRecord& record, const Answer& answer);
// "Y", "N" or "T": dead takes the hit points to "0", alive gives the level's revive hit points.
Ruling aliveState(const FieldCommand& command, const RuledRecord& record, const Answer& answer);
// A number from low to high, stored in the command's number form when it fits the field.
Ruling numberInRange(const FieldCommand& command, const RuledRecord& record, const Answer& answer);
// The player's level, 1 to 12, when the value of the level text is exactly one of them.
std::optional<std::size_t> playerLevel(const PlayerRecord& player);
// The most money the player may hold in the field whose amount is `amountText`: the amount plus
// the allowance of the player's level (none for a level outside 1 to 12).
double moneyLimit(const PlayerRecord& player, const std::string& amountText);
// From 0 up to moneyLimit.
Ruling moneyWithinLimit(const FieldCommand& command, const RuledRecord& record,
                        const Answer& answer);
// Exactly as many characters as the field, each "0" or "1".
Ruling binaryDigits(const FieldCommand& command, const RuledRecord& record, const Answer& answer);
// One letter a to l, stored in upper case.
Ruling levelLetter(const FieldCommand& command, const RuledRecord& record, const Answer& answer);
// Any text as wide as the field at most, empty included.
Ruling textThatFits(const FieldCommand& command, const RuledRecord& record, const Answer& answer);
// The deleted marker exactly (deleting by rename), or an alias that aliasRefusal accepts.
Ruling newAlias(const FieldCommand& command, const RuledRecord& record, const Answer& answer);

// The command's rule on a value given as text, as a caller without a screen has it: for a
// key-press command the display value it asks for ("Y", "N", "T", "M", "F"), for a text command
// the text itself (in the record's code page, without the item rules of a typed line), for a
// number command a number item ("Not a number." or "Overflow" when it is none).
Ruling ruleOnText(const FieldCommand& command, const RuledRecord& record, std::string_view text);

// Why `alias` cannot be a player's alias, or nothing. It must fit the field; the name list
// cannot keep a comma or a trailing space; a record starting with a blank or a byte above 128
// ends every search by alias, hiding the players after it; any letter case of the deleted
// marker leaves the player deleted or opens a deleted record; and an alias the search already
// finds in a record other than `ownRecord` would open that record instead.
std::optional<std::string_view> aliasRefusal(const storage::GameDirectory& game,
                                             const std::string& alias, long ownRecord);
// The same without the search: the rules of the alias's own characters.
std::optional<std::string_view> aliasShapeRefusal(const std::string& alias);

}  // namespace ordedit
