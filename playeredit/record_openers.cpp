/*
 * Matches name-list entries to records by search key as the records go past. A matched key leaves
 * waiting_, so a later record with the same key opens nothing.
 */
#include "record_openers.h"

#include <algorithm>

#include "player_file.h"

namespace ordedit {

RecordOpeners::RecordOpeners(const NameList& list) {
  for (int number = 1; number <= list.nameCount(); ++number) {
    const std::string& alias = list.entries[static_cast<std::size_t>(number - 1)].alias;
    if (alias.empty())
      emptyAliases_.push_back(number);
    else
      waiting_[searchKeyOfAlias(alias)].push_back(number);
  }
}

std::vector<int> RecordOpeners::entriesOpening(std::string_view record) {
  if (ended_ || waiting_.empty()) return {};
  std::vector<int> entries;
  const auto match = waiting_.find(searchKeyOfRecord(record));
  if (match != waiting_.end()) {
    entries = std::move(match->second);
    waiting_.erase(match);
  }
  // Set after the lookup, so the record that ends the data can still be opened itself.
  ended_ = endsPlayerData(record);
  return entries;
}

std::vector<int> RecordOpeners::entriesOpeningNothing() const {
  std::vector<int> entries = emptyAliases_;
  for (const auto& [key, numbers] : waiting_)
    entries.insert(entries.end(), numbers.begin(), numbers.end());
  // The map has no fixed order; sorting restores list order.
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace ordedit
