// The field commands on an edit screen: each asks for its answer on the rows below the command
// prompt, hands it to its rule, and stores the value or shows the refusal as the command does.
// They change the visit only; saving is the quit command's.
#pragma once

#include "field_commands.h"
#include "game_directory.h"
#include "record_visit.h"

namespace ordedit {

void runFieldCommand(const FieldCommand& command, const storage::GameDirectory& game,
                     RecordVisit& visit);

}  // namespace ordedit
