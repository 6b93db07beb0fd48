// One visit to a record of players.dat: made when a record is opened (by the edit screen, by a
// step of the deleted-record browser, by set) and handed to the field rules, the field
// prompts, the merge and the save; dropped when the visit ends.
#pragma once

#include <string>
#include <utility>

#include "player_file.h"
#include "player_record.h"

namespace ordedit {

struct RecordVisit {
  long number = 0;      // of the record in players.dat, from 1
  PlayerRecord loaded;  // as it was opened: the save merges the game's changes since with it
  PlayerRecord edited;  // as the operator has it; its status string is packed by the save
  StatusFields status;  // the status values as the operator has them
  bool aliasChanged = false;
  std::string stored;  // the record's bytes as opened, which the save may write otherwise
};

inline RecordVisit visitOf(FoundRecord found) {
  RecordVisit visit{found.number, found.player, std::move(found.player),
                    {},           false,        std::move(found.bytes)};
  visit.status = unpackStatusString(visit.loaded.statusString);
  return visit;
}

}  // namespace ordedit
