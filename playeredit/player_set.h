// ordedit set: changes fields of one player from a script, by the rules of the edit screen's
// field commands and through the edit screen's save.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "game_directory.h"
#include "namelist.h"
#include "record_visit.h"
#include "save_player.h"

namespace ordedit {

// One call's changes to a player: the record opened, with the values applied to the visit.
struct PlayerChange {
  NameList nameList;                  // as loaded, for the save
  int entryNumber = 0;                // of the entry whose alias opens the record, from 1
  RecordVisit visit;                  // aliasChanged: the alias differs from the one loaded
  std::vector<std::string> refusals;  // "FIELD: reason"; none when every value was taken
  bool changesSomething = false;
};

// ALIAS FIELD=VALUE ...: opens the record that the name-list entry of ALIAS opens and applies
// each value (fields named as export prints them, values in UTF-8) by its field command's
// rule, in order. A value equal to the one held changes nothing and is never refused. Throws
// FatalError for arguments that name no player or no field.
PlayerChange changePlayer(const storage::GameDirectory& game,
                          const std::vector<std::string>& arguments);

// What the save has to say, as set writes it: a whole line each, in UTF-8. The lines of a
// recovery made first, that the edited name-list entry is gone, then that the record was taken
// meanwhile or each value that the game and the operator both changed.
std::vector<std::string> saveOutcomeLines(const SaveOutcome& outcome, const RecordVisit& visit);

// All the values or none: prints the record with each change; --dry-run writes nothing, else
// the files are backed up as at a start and the player is saved as the edit screen saves it.
// What the save has to say goes to standard error, a line each. Gives 0, 1 when a value was
// refused, or 2 when the record holds another player by the time of the save.
int runSet(const cli::SubcommandRun& run);

}  // namespace ordedit
