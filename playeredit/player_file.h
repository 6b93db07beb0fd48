// players.dat: a headerless sequence of 240-byte records, eighteen fixed-width text fields
// each, and the packing of the record's 20-character status string.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "game_directory.h"
#include "save_journal.h"
#include "state.h"

namespace ordedit {

inline constexpr std::size_t recordSize = 240;

// The files of the player editor in the game directory: the only ones its saves, journals and
// backup generations name.
inline constexpr std::string_view nameListFileName = "namelist.dat";
inline constexpr std::string_view playerFileName = "players.dat";
inline constexpr std::array<std::string_view, 2> playerFileNames{nameListFileName, playerFileName};
inline constexpr storage::ProgramFiles playerFiles{"ordedit", playerFileNames};

// The alias of a deleted player's record: it keeps its place in the file.
inline constexpr std::string_view deletedMarker = "DELETED2";

// Widths of the fields, in record order.
inline constexpr std::size_t aliasWidth = 15;
inline constexpr std::size_t moneyWidth = 8;
inline constexpr std::size_t sexWidth = 1;
inline constexpr std::size_t escapeCodeWidth = 4;
inline constexpr std::size_t statusStringWidth = 20;
inline constexpr std::size_t weaponWidth = 1;
inline constexpr std::size_t defenseWidth = 1;
inline constexpr std::size_t hitPointsWidth = 8;
inline constexpr std::size_t experienceWidth = 8;
inline constexpr std::size_t levelWidth = 2;
inline constexpr std::size_t lastPlayDateWidth = 10;
inline constexpr std::size_t closetFightsWidth = 2;
inline constexpr std::size_t playerFightsWidth = 1;
inline constexpr std::size_t killsWidth = 3;
inline constexpr std::size_t guardNameWidth = 10;
inline constexpr std::size_t bribeWidth = 8;
inline constexpr std::size_t recordTailWidth = 128;
// Status string sub-fields wider than one character.
inline constexpr std::size_t counterWidth = 3;  // bedpostNotches, guessedCodesCount

enum class Loading { trimmed, asStored };

// A field of the record: its name (the member's), where it goes and how it is loaded.
struct RecordField {
  std::string_view name;
  std::string PlayerRecord::*member;
  std::size_t width;
  Loading loading;
};

// The eighteen fields in record order, from column 1.
inline constexpr std::array<RecordField, 18> recordFields{{
    {"alias", &PlayerRecord::alias, aliasWidth, Loading::trimmed},
    {"moneyOnHand", &PlayerRecord::moneyOnHand, moneyWidth, Loading::trimmed},
    {"moneyInStash", &PlayerRecord::moneyInStash, moneyWidth, Loading::trimmed},
    {"sex", &PlayerRecord::sex, sexWidth, Loading::trimmed},
    {"escapeCode", &PlayerRecord::escapeCode, escapeCodeWidth, Loading::trimmed},
    {"statusString", &PlayerRecord::statusString, statusStringWidth, Loading::asStored},
    {"weapon", &PlayerRecord::weapon, weaponWidth, Loading::asStored},
    {"defense", &PlayerRecord::defense, defenseWidth, Loading::asStored},
    {"hitPoints", &PlayerRecord::hitPoints, hitPointsWidth, Loading::trimmed},
    {"experience", &PlayerRecord::experience, experienceWidth, Loading::trimmed},
    {"level", &PlayerRecord::level, levelWidth, Loading::trimmed},
    {"lastPlayDate", &PlayerRecord::lastPlayDate, lastPlayDateWidth, Loading::trimmed},
    {"closetFights", &PlayerRecord::closetFights, closetFightsWidth, Loading::trimmed},
    {"playerFights", &PlayerRecord::playerFights, playerFightsWidth, Loading::asStored},
    {"kills", &PlayerRecord::kills, killsWidth, Loading::trimmed},
    {"guardName", &PlayerRecord::guardName, guardNameWidth, Loading::trimmed},
    {"bribe", &PlayerRecord::bribe, bribeWidth, Loading::trimmed},
    {"recordTail", &PlayerRecord::recordTail, recordTailWidth, Loading::asStored},
}};

// How a status sub-field is held in memory.
enum class SubFieldKind {
  spaceMeansYes,  // " " is "Y", anything else "N"; written as " " or "!"
  spaceMeansNo,   // " " is "N", anything else "Y"; written as " " or "+"
  aliveState,     // " " "Y", "^" "N", "#" "T", anything else empty (the stored character kept)
  asStored,       // the characters as stored
};

struct StatusSubField {
  std::string_view name;
  std::string StatusFields::*member;
  std::size_t width;
  SubFieldKind kind;
};

// Positions 1 to 19 of the status string, in order; position 20 is always "|".
inline constexpr std::array<StatusSubField, 15> statusSubFields{{
    {"canAttemptEscape", &StatusFields::canAttemptEscape, 1, SubFieldKind::spaceMeansYes},
    {"aliveState", &StatusFields::aliveState, 1, SubFieldKind::aliveState},
    {"canDoSomethingCrazy", &StatusFields::canDoSomethingCrazy, 1, SubFieldKind::spaceMeansYes},
    {"hasUnfairAdvantage", &StatusFields::hasUnfairAdvantage, 1, SubFieldKind::spaceMeansNo},
    {"canFlirtWithNurse", &StatusFields::canFlirtWithNurse, 1, SubFieldKind::spaceMeansYes},
    {"nextFlirtLevel", &StatusFields::nextFlirtLevel, 1, SubFieldKind::asStored},
    {"bedpostNotches", &StatusFields::bedpostNotches, counterWidth, SubFieldKind::asStored},
    {"daysSinceLastPlay", &StatusFields::daysSinceLastPlay, 1, SubFieldKind::asStored},
    {"timesEscaped", &StatusFields::timesEscaped, 1, SubFieldKind::asStored},
    {"canPlayPrank", &StatusFields::canPlayPrank, 1, SubFieldKind::spaceMeansYes},
    {"unshownFlag", &StatusFields::unshownFlag, 1, SubFieldKind::spaceMeansNo},
    {"canBeANuisance", &StatusFields::canBeANuisance, 1, SubFieldKind::spaceMeansYes},
    {"hasLookedAtMap", &StatusFields::hasLookedAtMap, 1, SubFieldKind::spaceMeansNo},
    {"guessedCodesCount", &StatusFields::guessedCodesCount, counterWidth, SubFieldKind::asStored},
    {"lookedInTrashCan", &StatusFields::lookedInTrashCan, 1, SubFieldKind::spaceMeansNo},
}};

// The name under which export and set show StatusFields::storedAliveCharacter, the stored
// character of the alive state and the one member outside the layout above.
inline constexpr std::string_view storedAliveColumn = "storedAliveCharacter";

void clearPlayerRecord(PlayerRecord& record);

// The letter case the search by alias ignores: only a to z become A to Z.
std::string upperCased(std::string text);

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
std::string recordBytes(const PlayerRecord& player);  // the 240 bytes the record is written as

// How many records are deleted: their alias, trimmed and upper-cased, is DELETED2.
std::size_t countDeletedRecords(const EditorState& state);

enum class Direction { forward, backward };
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
bool isDeletedRecord(std::string_view record);

// The fields of one record as the loads take them out; a partial record (the file's last)
// reads as zero bytes past its end.
PlayerRecord playerFromRecord(std::string_view record);
// The same into `player`, whose strings keep their room: for loops over every record.
void loadFromRecord(std::string_view record, PlayerRecord& player);

// players.dat read from record 1 on in large blocks, read-only: a missing file is an error
// here, never created.
class RecordScan {
 public:
  explicit RecordScan(const storage::GameDirectory& game);  // throws FatalError

  // The next record (fewer than 240 bytes for a partial last one); false at the end. The view
  // lasts until the next call. Throws FatalError.
  bool next(std::string_view& record);
  long number() const { return number_; }  // of the record last given, from 1

 private:
  std::string path_;
  base::FileDescriptor file_;
  std::string block_;
  std::size_t held_ = 0;  // bytes of block_ read from the file
  std::size_t used_ = 0;  // bytes of them given out
  off_t offset_ = 0;      // of the block's first byte
  long number_ = 0;
};

std::string padToWidth(std::string text, std::size_t width);
// Exactly `width` characters: padded with spaces, or cut so that no field runs into the next.
std::string fitToWidth(const std::string& text, std::size_t width);
StatusFields unpackStatusString(const std::string& statusString);
void unpackStatusString(std::string_view statusString, StatusFields& fields);  // the same, in place
std::string packStatusString(const StatusFields& fields);

}  // namespace ordedit
