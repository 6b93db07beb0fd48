// Which name-list entry opens each record of players.dat, found in one pass over the records in
// file order by the rules of findRecord: the first record whose alias matches, none
// after the record that ends the player data, none for an empty alias.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "namelist.h"

namespace ordedit {

class RecordOpeners {
 public:
  explicit RecordOpeners(const NameList& list);
  // The entries (numbered from 1) that open this record; ask for every record in order.
  std::vector<int> entriesOpening(std::string_view record);
  // After the last record: the entries that opened none.
  std::vector<int> entriesOpeningNothing() const;

 private:
  std::unordered_map<std::string, std::vector<int>> waiting_;  // search key -> entries
  std::vector<int> emptyAliases_;
  bool ended_ = false;
};

}  // namespace ordedit
