// How the edit screen and the deleted-record screen show a save's outcome once it is done.
#pragma once

#include "record_visit.h"
#include "save_player.h"

namespace ordedit {

// The lines of a recovery made first; that the edited name-list entry is gone; then that the
// record was taken meanwhile, or the values both the game and the operator changed. Each
// message but the recovery's waits for a key.
void showSaveOutcome(const SaveOutcome& outcome, const RecordVisit& visit);

}  // namespace ordedit
