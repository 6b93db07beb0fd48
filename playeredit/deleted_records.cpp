#include "deleted_records.h"

#include "player_file.h"

namespace ordedit {

std::size_t startDeletedBrowsing(EditorState& state) {
  DeletedBrowsing& browsing = state.browsing;
  browsing.deletedRecordNumbers = findDeletedRecords(state);
  browsing.deletedIndex = 1;
  return browsing.deletedRecordNumbers.size();
}

long deletedRecordOnScreen(const EditorState& state) {
  return state.browsing.deletedRecordNumbers[state.browsing.deletedIndex - 1];
}

void stepToPreviousDeleted(EditorState& state) {
  DeletedBrowsing& browsing = state.browsing;
  browsing.deletedIndex =
      browsing.deletedIndex == 1 ? browsing.deletedRecordNumbers.size() : browsing.deletedIndex - 1;
}

void stepToNextDeleted(EditorState& state) {
  DeletedBrowsing& browsing = state.browsing;
  browsing.deletedIndex =
      browsing.deletedIndex == browsing.deletedRecordNumbers.size() ? 1 : browsing.deletedIndex + 1;
}

}  // namespace ordedit
