#include "record_merge.h"

#include <cstddef>

#include "player_file.h"

namespace ordedit {

namespace {

// One value in its three versions, each in the form it is written.
struct Versions {
  std::string loaded;
  std::string edited;
  std::string now;
};

struct Choice {
  bool operatorsKept;  // otherwise the game's
  bool conflict;
};

// The operator's value where the operator changed it, the game's where not; a value both
// changed to different ones is a conflict, and the operator's is kept.
Choice choose(const Versions& value) {
  if (value.edited == value.loaded) return {false, false};
  return {true, value.now != value.loaded && value.now != value.edited};
}

// The status string sub-field by sub-field. Every version is compared packed, so that two
// stored characters that mean the same (any non-space flag is "!") are the same value; a
// conflict is shown with the values as the screen shows them.
std::string mergedStatus(const PlayerRecord& loaded, const PlayerRecord& edited,
                         const PlayerRecord& now, std::vector<MergeConflict>& conflicts) {
  const std::string loadedStatus = packStatusString(unpackStatusString(loaded.statusString));
  const std::string editedStatus = fitToWidth(edited.statusString, statusStringWidth);
  const std::string nowStatus = packStatusString(unpackStatusString(now.statusString));
  const StatusFields editedShown = unpackStatusString(editedStatus);
  const StatusFields nowShown = unpackStatusString(nowStatus);
  std::string merged;
  std::size_t position = 0;
  for (const auto& subField : statusSubFields) {
    const Versions value{loadedStatus.substr(position, subField.width),
                         editedStatus.substr(position, subField.width),
                         nowStatus.substr(position, subField.width)};
    const Choice choice = choose(value);
    merged += choice.operatorsKept ? value.edited : value.now;
    if (choice.conflict)
      conflicts.push_back({subField.name, nowShown.*subField.member, editedShown.*subField.member});
    position += subField.width;
  }
  return merged + editedStatus.substr(position);  // the end mark
}

}  // namespace

MergedPlayer mergePlayer(const PlayerRecord& loaded, const PlayerRecord& edited,
                         const PlayerRecord& now) {
  MergedPlayer merged;
  for (const auto& field : recordFields) {
    std::string& result = merged.record.*field.member;
    if (field.member == &PlayerRecord::statusString) {
      result = mergedStatus(loaded, edited, now, merged.conflicts);
      continue;
    }
    const Versions value{fitToWidth(loaded.*field.member, field.width),
                         fitToWidth(edited.*field.member, field.width),
                         fitToWidth(now.*field.member, field.width)};
    const Choice choice = choose(value);
    result = choice.operatorsKept ? edited.*field.member : now.*field.member;
    if (choice.conflict) merged.conflicts.push_back({field.name, now.*field.member, result});
  }
  return merged;
}

}  // namespace ordedit
