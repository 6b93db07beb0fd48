// players.dat in the game directory, a headerless sequence of 240-byte records: the search by
// alias, the deleted records, and the save's change of one record. Each call opens the file,
// reads what it needs in large blocks and gives back values; nothing is printed or kept.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game_directory.h"
#include "player_record.h"
#include "record_scan.h"
#include "save_journal.h"

namespace ordedit {

// The files of the player editor in the game directory: the only ones its saves, journals and
// backup generations name.
inline constexpr std::string_view nameListFileName = "namelist.dat";
inline constexpr std::string_view playerFileName = "players.dat";
inline constexpr std::array<std::string_view, 2> playerFileNames{nameListFileName, playerFileName};
inline constexpr storage::ProgramFiles playerFiles{"ordedit", playerFileNames};

// A record of players.dat and its number there, from 1.
struct FoundRecord {
  long number = 0;
  PlayerRecord player;
  std::string bytes;  // the record as the file holds it, zero bytes past a partial one's end
};

// The first record from record 1 on whose alias is `alias` (a-z compared without case). A
// record starting with a byte of 32 or less, or 129 or more, ends the search; an empty alias
// finds nothing. A missing file is created empty, as by every call here but the reports'.
std::optional<FoundRecord> findRecord(const storage::GameDirectory& game, const std::string& alias);

// How many records are deleted: their alias, trimmed and upper-cased, is DELETED2.
std::size_t countDeletedRecords(const storage::GameDirectory& game);

// The first deleted record after record `from` (forward; from 0, the first of the file) or the
// last one before it (backward), going round from one end of the file to the other, so that
// record `from` itself comes last. Nothing when no record is deleted.
std::optional<FoundRecord> nearestDeleted(const storage::GameDirectory& game, long from,
                                          Direction direction);

// A record's final bytes, worked out from the bytes players.dat holds for it just before the
// save writes it (fewer, or none, past the end of the file). No key is waited for in between.
using FinalRecord = std::function<std::string(std::string_view stored)>;
// The save's change of record `recordNumber`: the bytes `finalRecord` gives, cut or padded to
// 240. Throws FatalError for a number that names no record.
storage::FileChange recordChange(const storage::GameDirectory& game, long recordNumber,
                                 const FinalRecord& finalRecord);

// The rules of the search, for the reports that look at every record at once: the key that
// findRecord compares (a-z upper-cased; a record's alias without its trailing spaces), and
// whether a record ends the player data.
std::string searchKeyOfAlias(std::string alias);
std::string searchKeyOfRecord(std::string_view record);
bool endsPlayerData(std::string_view record);
bool isDeletedRecord(std::string_view record);  // of recordSize bytes

}  // namespace ordedit
