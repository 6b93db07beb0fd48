// One player's record of players.dat as a value: its eighteen fixed-width text fields, their
// 240-byte layout, and the packing of the record's 20-character status string.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ordedit {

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

inline constexpr std::size_t recordSize = 240;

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

// The letter case the search by alias ignores: only a to z become A to Z.
constexpr char upperCasedLetter(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}
std::string upperCased(std::string text);
// A field's text as a trimmed field loads it: without its trailing spaces.
std::string_view withoutTrailingSpaces(std::string_view stored);

// The texts of a whole record (recordSize bytes) as the loads take them out, in the order of
// recordFields: views of the record's bytes, or of constant texts. For the reports that read
// every record, which then copy nothing.
using RecordTexts = std::array<std::string_view, recordFields.size()>;
RecordTexts recordTexts(std::string_view record);
// The sub-fields of a status string as unpackStatusString gives them, in the order of
// statusSubFields, with storedAliveCharacter last; views of the string or of constant texts.
using StatusTexts = std::array<std::string_view, statusSubFields.size() + 1>;
StatusTexts statusTexts(std::string_view statusString);

// The fields of one record as the loads take them out; a partial record (the file's last)
// reads as zero bytes past its end.
PlayerRecord playerFromRecord(std::string_view record);
// The same into `player`, whose strings keep their room: for loops over every record.
void loadFromRecord(std::string_view record, PlayerRecord& player);
std::string recordBytes(const PlayerRecord& player);  // the 240 bytes the record is written as

std::string padToWidth(std::string text, std::size_t width);
// Exactly `width` characters: padded with spaces, or cut so that no field runs into the next.
std::string fitToWidth(const std::string& text, std::size_t width);
StatusFields unpackStatusString(const std::string& statusString);
void unpackStatusString(std::string_view statusString, StatusFields& fields);  // the same, in place
std::string packStatusString(const StatusFields& fields);

}  // namespace ordedit
