/*
 * Unpacks record bytes into fields and status values and lists what differs between two loaded
 * records, in column order. The changes are views of those records, so both must stay unchanged,
 * with no further load(), while the list is used.
 */
#include "record_changes.h"

namespace ordedit {

namespace {

void addStatusChanges(std::string_view statusField, const LoadedRecord& before,
                      const LoadedRecord& after, std::vector<FieldChange>& changes) {
  const std::size_t found = changes.size();
  for (const StatusSubField& subField : statusSubFields) {
    const std::string& old = before.status.*subField.member;
    const std::string& now = after.status.*subField.member;
    if (old != now) changes.push_back({subField.name, old, now});
  }
  const std::string& oldAlive = before.status.storedAliveCharacter;
  const std::string& nowAlive = after.status.storedAliveCharacter;
  // A changed alive state is already listed under its own name, so the stored character would
  // repeat it.
  if (oldAlive != nowAlive && before.status.aliveState == after.status.aliveState)
    changes.push_back({storedAliveColumn, oldAlive, nowAlive});
  const std::string& old = before.player.statusString;
  const std::string& now = after.player.statusString;
  // A size still equal to found means nothing above was listed; a difference outside those values
  // is then reported as the whole string.
  if (changes.size() == found && old != now) changes.push_back({statusField, old, now});
}

}  // namespace

void LoadedRecord::load(std::string_view record) {
  loadFromRecord(record, player);
  unpackStatusString(player.statusString, status);
}

std::vector<FieldChange> fieldChanges(const LoadedRecord& before, const LoadedRecord& after) {
  std::vector<FieldChange> changes;
  for (const RecordField& field : recordFields) {
    if (field.member == &PlayerRecord::statusString) {
      addStatusChanges(field.name, before, after, changes);
      continue;
    }
    const std::string& old = before.player.*field.member;
    const std::string& now = after.player.*field.member;
    if (old != now) changes.push_back({field.name, old, now});
  }
  return changes;
}

}  // namespace ordedit
