/*
 * Walks the deleted records from one shared position, browsing.recordOnScreen, which
 * startDeletedBrowsing resets and both steps move. Number 0 means no record: it is the position
 * before the first step and after a step that found nothing, which returns false.
 */
#include "deleted_records.h"

#include "player_file.h"

namespace ordedit {

namespace {

bool stepToDeleted(EditorState& state, Direction direction) {
  DeletedBrowsing& browsing = state.browsing;
  browsing.recordOnScreen = loadNearestDeleted(state, browsing.recordOnScreen, direction);
  return browsing.recordOnScreen != 0;
}

}  // namespace

std::size_t startDeletedBrowsing(EditorState& state) {
  DeletedBrowsing& browsing = state.browsing;
  browsing.deletedCount = countDeletedRecords(state);
  browsing.recordOnScreen = 0;
  return browsing.deletedCount;
}

bool stepToNextDeleted(EditorState& state) {
  return stepToDeleted(state, Direction::forward);
}

bool stepToPreviousDeleted(EditorState& state) {
  return stepToDeleted(state, Direction::backward);
}

long deletedRecordOnScreen(const EditorState& state) {
  return state.browsing.recordOnScreen;
}

}  // namespace ordedit
