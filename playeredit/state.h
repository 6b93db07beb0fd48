// The player editor's state: everything its screens share for the whole run.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "game_directory.h"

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

// One player: the eighteen fields of a 240-byte record, as text.
struct PlayerRecord {
  std::string alias;
  std::string moneyOnHand;
  std::string moneyInStash;
  std::string sex;
  std::string escapeCode;
  std::string statusString;
  std::string weapon;
  std::string defense;
  std::string hitPoints;
  std::string experience;
  std::string level;
  std::string lastPlayDate;
  std::string closetFights;
  std::string playerFights;
  std::string kills;
  std::string guardName;
  std::string bribe;
  std::string recordTail;
};

// The unpacked status string. Flags hold "Y" or "N"; aliveState "Y", "N", "T" or "" (with
// the stored character kept for packing); the counters hold their text as stored.
struct StatusFields {
  std::string canAttemptEscape;
  std::string aliveState;
  std::string storedAliveCharacter;  // position 2 as stored (empty when the string is short)
  std::string canDoSomethingCrazy;
  std::string hasUnfairAdvantage;
  std::string canFlirtWithNurse;
  std::string nextFlirtLevel;
  std::string bedpostNotches;
  std::string daysSinceLastPlay;
  std::string timesEscaped;
  std::string canPlayPrank;
  std::string unshownFlag;
  std::string canBeANuisance;
  std::string hasLookedAtMap;
  std::string guessedCodesCount;
  std::string lookedInTrashCan;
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
