// The player editor's state: what its screens share for the whole run. A record on a screen is
// a visit of its own (record_visit.h), made when the record is opened and dropped when it ends.
#pragma once

#include "game_directory.h"
#include "namelist.h"

namespace ordedit {

struct EditorState {
  storage::GameDirectory game;
  NameList nameList;
  bool nameListStale = true;  // read namelist.dat again before the list is next shown
  int selectedEntry = 0;      // the entry of the list that the edit screen opened
};

}  // namespace ordedit
