// Stepping through the deleted records of players.dat (those whose alias, trimmed and
// upper-cased, is DELETED2), round from either end to the other.
#pragma once

#include <cstddef>

#include "state.h"

namespace ordedit {

// Scans players.dat: gives how many deleted records it holds, and puts the first on screen.
std::size_t startDeletedBrowsing(EditorState& state);
// The record number of the deleted record on screen.
long deletedRecordOnScreen(const EditorState& state);
void stepToPreviousDeleted(EditorState& state);
void stepToNextDeleted(EditorState& state);

}  // namespace ordedit
