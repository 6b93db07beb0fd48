// The three-way merge of a save: the record as loaded, as the operator left it and as the game
// has rewritten it since, field by field and status sub-field by sub-field.
#include "record_merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "player_file.h"

namespace ordedit {

// Found by the comparison of conflict lists, and shown when it fails.
bool operator==(const MergeConflict& a, const MergeConflict& b) {
  // All three members count, so a conflict that names the right field but swaps the game's value
  // with the saved one still fails its case.
  return a.field == b.field && a.gameValue == b.gameValue && a.savedValue == b.savedValue;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// MergeConflict; in the unnamed namespace below, a failure would show raw bytes instead of the
// texts.
void PrintTo(const MergeConflict& c, std::ostream* out) {
  *out << c.field << ": game \"" << c.gameValue << "\", saved \"" << c.savedValue << "\"";
}

}  // namespace ordedit

namespace {

using ordedit::MergeConflict;
using ordedit::PlayerRecord;

// A record as a load takes it out; the status string as the game stores it.
PlayerRecord loadedRecord() {
  PlayerRecord record;
  record.alias = "Alice";
  record.moneyOnHand = " 100";
  record.moneyInStash = " 0";
  record.sex = "M";
  record.escapeCode = "0101";
  // Sub-fields sit at fixed columns: after the character at offset 5, the bedpost notches take
  // offsets 6 to 8. Here they are "0  "; "112 " from offset 5 means notches of "12 ", not 112.
  // Edits in the cases must keep the length and the closing bar.
  record.statusString = "!?   10  00    0   |";
  record.weapon = "A";
  record.defense = "B";
  record.hitPoints = " 20";
  record.experience = " 10";
  record.level = " 1";
  record.lastPlayDate = "12-01-2026";
  record.closetFights = " 5";
  record.playerFights = "3";
  record.kills = "7";
  record.guardName = "Rex";
  record.bribe = "50";
  record.recordTail = "tail of the record";
  return record;
}

// Its status string as packing gives it back unchanged: the operator's starting point.
const std::string packedStatus = "!?   10  00    0   |";

// The three functions each start from a copy of the same loaded record. The expected changes are
// therefore the whole outcome, the game's kept changes included, and a case without conflicts
// expects an empty list.
struct MergeCase {
  const char* label;
  std::function<void(PlayerRecord&)> operatorEdits;
  std::function<void(PlayerRecord&)> gameWrites;
  std::function<void(PlayerRecord&)> expectedChanges;  // to the loaded record
  std::vector<MergeConflict> conflicts = {};
};

// Walks the field table through its member pointers and stops at the first difference; `differing`
// is set only when the result is false. A member outside that table is not compared.
bool sameRecord(const PlayerRecord& a, const PlayerRecord& b, std::string& differing) {
  for (const auto& field : ordedit::recordFields)
    if (a.*field.member != b.*field.member) {
      differing = std::string(field.name) + ": \"" + a.*field.member + "\" is not \"" +
                  b.*field.member + "\"";
      return false;
    }
  return true;
}

const auto nothing = [](PlayerRecord&) {};

TEST(RecordMergeTest, EachFieldIsTheOperatorsWhereTheOperatorChangedItAndTheGamesWhereNot) {
  // Two cases turn on what counts as a change. "Rex " against the loaded "Rex" is none, so the
  // game's "Max" wins without a conflict. A game flag of "x" where "!" was loaded is none either,
  // so the operator's space wins, again without a conflict.
  const std::vector<MergeCase> cases{
      {"the game changed nothing", [](PlayerRecord& r) { r.moneyOnHand = " 500"; }, nothing,
       [](PlayerRecord& r) { r.moneyOnHand = " 500"; }},
      {"the game changed a field the operator did not",
       [](PlayerRecord& r) { r.moneyOnHand = " 500"; },
       [](PlayerRecord& r) {
         r.experience = " 99";
         r.recordTail = "the game's own tail";
       },
       [](PlayerRecord& r) {
         r.moneyOnHand = " 500";
         r.experience = " 99";
         r.recordTail = "the game's own tail";
       }},
      {"both changed the same field",
       [](PlayerRecord& r) { r.moneyOnHand = " 500"; },
       [](PlayerRecord& r) { r.moneyOnHand = " 250"; },
       [](PlayerRecord& r) { r.moneyOnHand = " 500"; },
       {{"moneyOnHand", " 250", " 500"}}},
      {"both changed a field to the same value", [](PlayerRecord& r) { r.kills = "8"; },
       [](PlayerRecord& r) { r.kills = "8"; }, [](PlayerRecord& r) { r.kills = "8"; }},
      {"a value that is written the same is no change",
       [](PlayerRecord& r) { r.guardName = "Rex "; }, [](PlayerRecord& r) { r.guardName = "Max"; },
       [](PlayerRecord& r) { r.guardName = "Max"; }},
      {"both changed different status sub-fields",
       [](PlayerRecord& r) { r.statusString = " ?   10  00    0   |"; },  // can attempt escape
       [](PlayerRecord& r) { r.statusString = "!?   112 00    0   |"; },  // bedpost notches
       [](PlayerRecord& r) { r.statusString = " ?   112 00    0   |"; }},
      {"both changed the same status sub-field",
       [](PlayerRecord& r) { r.statusString = "!?   15  00    0   |"; },
       [](PlayerRecord& r) { r.statusString = "!?   112 00    0   |"; },
       [](PlayerRecord& r) { r.statusString = "!?   15  00    0   |"; },
       {{"bedpostNotches", "12 ", "5  "}}},
      {"a flag the game stores in another form keeps its meaning",
       [](PlayerRecord& r) { r.statusString = " ?   10  00    0   |"; },
       [](PlayerRecord& r) { r.statusString = "x?   10  00    0   |"; },
       [](PlayerRecord& r) { r.statusString = " ?   10  00    0   |"; }},
      {"an unknown alive state the game wrote is kept",
       [](PlayerRecord& r) { r.moneyOnHand = " 500"; },
       [](PlayerRecord& r) { r.statusString = "!%   10  00    0   |"; },
       [](PlayerRecord& r) {
         r.moneyOnHand = " 500";
         // The texts are compared exactly, so the game's '%' must come through as that very
         // character; turning it into a known state would fail here.
         r.statusString = "!%   10  00    0   |";
       }},
      {"conflicts come in record order",
       [](PlayerRecord& r) {
         r.moneyOnHand = " 500";
         r.statusString = "!?   15  00    0   |";
         r.bribe = "60";
       },
       [](PlayerRecord& r) {
         // The game's values come first in each expected conflict: " 250" is what it wrote, " 500"
         // what is saved. The lists are compared in order, so the notches must come between
         // moneyOnHand and bribe.
         r.moneyOnHand = " 250";
         r.statusString = "!?   112 00    0   |";
         r.bribe = "70";
       },
       [](PlayerRecord& r) {
         r.moneyOnHand = " 500";
         r.statusString = "!?   15  00    0   |";
         r.bribe = "60";
       },
       {{"moneyOnHand", " 250", " 500"}, {"bedpostNotches", "12 ", "5  "}, {"bribe", "70", "60"}}},
  };
  for (const auto& c : cases) {
    const PlayerRecord loaded = loadedRecord();
    PlayerRecord edited = loaded;
    edited.statusString = packedStatus;
    c.operatorEdits(edited);
    // Taken from the loaded record, not the edited one; otherwise the operator's edits would look
    // like the game's own and no conflict could arise.
    PlayerRecord now = loaded;
    c.gameWrites(now);
    PlayerRecord expected = loaded;
    c.expectedChanges(expected);

    // The order of the arguments decides who wins: the first is the base both sides are measured
    // against, the second prevails where both changed a field.
    const auto merged = ordedit::mergePlayer(loaded, edited, now);
    std::string differing;
    // The condition runs before the message is built, so `differing` is already filled when a
    // failure prints it.
    EXPECT_TRUE(sameRecord(merged.record, expected, differing)) << c.label << ": " << differing;
    EXPECT_EQ(merged.conflicts, c.conflicts) << c.label;
  }
}

}  // namespace
