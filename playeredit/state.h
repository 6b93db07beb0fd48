// The player editor's state: everything its screens share for the whole run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game_directory.h"
#include "player_record.h"

namespace ordedit {

// One line of namelist.dat.
struct NameEntry {
  std::string bbsName;
  std::string alias;
};

// The name list in memory: entries 1 to nameCount() are entries[0 .. size-1]. The list holds
// every line of the file, more than 50 included, so that no rewrite ever drops one.
struct NameList {
  std::vector<NameEntry> entries;
  std::string loadedBytes;  // the file as it was read, to notice the game changing it
  int nameCount() const { return static_cast<int>(entries.size()); }
};

// The browsing of deleted players: how many the scan at its start met, and the one on screen.
// Steps go through the file itself, so the browsing takes the same memory for any file.
struct DeletedBrowsing {
  std::size_t deletedCount = 0;
  long recordOnScreen = 0;  // its record number; 0 before the first step
};

struct EditorState {
  storage::GameDirectory game;
  NameList nameList;
  bool nameListStale = true;
  int selectedEntry = 0;
  PlayerRecord currentPlayer;
  PlayerRecord loadedPlayer;  // currentPlayer as its edit screen loaded it, for the save's merge
  long foundRecordNumber = 0;
  DeletedBrowsing browsing;
};

}  // namespace ordedit
