// Stepping through the deleted records of players.dat (those whose alias, trimmed and
// upper-cased, is DELETED2), round from either end to the other.
//
// Each step reads the file as it is at that moment, looking from the record on screen on, so
// the record it shows is deleted in the file when the step loads it: a record the game has
// rewritten since is passed over, and one it has added is met in its place. The count stays
// the one of the scan at the start.
#pragma once

#include <cstddef>

#include "state.h"

namespace ordedit {

// Counts the deleted records of players.dat; the first step then goes to the first of them.
std::size_t startDeletedBrowsing(EditorState& state);
// Loads into currentPlayer the next deleted record after the one on screen, round from the end
// of the file to its start, or the previous one, round from the start to the end; the record on
// screen itself comes last, so that with one deleted record a step shows it again. False, with
// no record on screen, when the file holds no deleted record any more.
bool stepToNextDeleted(EditorState& state);
bool stepToPreviousDeleted(EditorState& state);
// The record number of the deleted record on screen.
long deletedRecordOnScreen(const EditorState& state);

}  // namespace ordedit
