// players.dat in the game directory, a headerless sequence of 240-byte records: the search by
// alias, the deleted records, and the save's change of one record.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "game_directory.h"
#include "player_record.h"
#include "record_scan.h"
#include "save_journal.h"
#include "state.h"

namespace ordedit {

// The files of the player editor in the game directory: the only ones its saves, journals and
// backup generations name.
inline constexpr std::string_view nameListFileName = "namelist.dat";
inline constexpr std::string_view playerFileName = "players.dat";
inline constexpr std::array<std::string_view, 2> playerFileNames{nameListFileName, playerFileName};
inline constexpr storage::ProgramFiles playerFiles{"ordedit", playerFileNames};

void clearPlayerRecord(PlayerRecord& record);

// Searches from record 1 for the alias (a-z compared without case); loads the first match
// into currentPlayer and sets foundRecordNumber. A record starting with a byte of 32 or
// less, or 129 or more, ends the search. Not found: currentPlayer.alias is empty.
bool findPlayerByAlias(EditorState& state, const std::string& alias);

// A record's final bytes, worked out from the bytes players.dat holds for it just before the
// save writes it (fewer, or none, past the end of the file). No key is waited for in between.
using FinalRecord = std::function<std::string(std::string_view stored)>;
// The save's change of record `recordNumber`: the bytes `finalRecord` gives, cut or padded to
// 240. Throws FatalError for a number that names no record.
storage::FileChange recordChange(const EditorState& state, long recordNumber,
                                 const FinalRecord& finalRecord);

// How many records are deleted: their alias, trimmed and upper-cased, is DELETED2.
std::size_t countDeletedRecords(const EditorState& state);

// Loads into currentPlayer the first deleted record after record `from` (forward; from 0, the
// first of the file) or the last one before it (backward), going round from one end of the file
// to the other, so that record `from` itself comes last. Gives its number, or 0 (and loads
// nothing) when no record is deleted.
long loadNearestDeleted(EditorState& state, long from, Direction direction);

// The rules of the search, for the reports that look at every record at once: the key that
// findPlayerByAlias compares (a-z upper-cased; a record's alias without its trailing spaces),
// and whether a record ends the player data.
std::string searchKeyOfAlias(std::string alias);
std::string searchKeyOfRecord(std::string_view record);
bool endsPlayerData(std::string_view record);
bool isDeletedRecord(std::string_view record);  // of recordSize bytes

}  // namespace ordedit
