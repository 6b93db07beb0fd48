// players.dat: a headerless sequence of 240-byte records, eighteen fixed-width text fields
// each, and the packing of the record's 20-character status string.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "save_journal.h"
#include "state.h"

namespace ordedit {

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

void clearPlayerRecord(PlayerRecord& record);

// The letter case the search by alias ignores: only a to z become A to Z.
std::string upperCased(std::string text);

// Searches from record 1 for the alias (a-z compared without case); loads the first match
// into currentPlayer and sets foundRecordNumber. A record starting with a byte of 32 or
// less, or 129 or more, ends the search. Not found: currentPlayer.alias is empty.
bool findPlayerByAlias(EditorState& state, const std::string& alias);
void loadPlayerByNumber(EditorState& state, long recordNumber);
// Writes currentPlayer as record `recordNumber` with one write of 240 bytes, then clears it.
void savePlayerRecord(EditorState& state, long recordNumber);

// A record's final bytes, worked out from the bytes players.dat holds for it just before the
// save writes it (fewer, or none, past the end of the file). No key is waited for in between.
using FinalRecord = std::function<std::string(std::string_view stored)>;
// The save's change of record `recordNumber`: the bytes `finalRecord` gives, cut or padded to
// 240. Throws FatalError for a number that names no record.
console::FileChange recordChange(const EditorState& state, long recordNumber,
                                 const FinalRecord& finalRecord);
std::string recordBytes(const PlayerRecord& player);  // the 240 bytes the record is written as

// The record numbers of every record whose alias, trimmed and upper-cased, is DELETED2.
std::vector<long> findDeletedRecords(const EditorState& state);

std::string padToWidth(std::string text, std::size_t width);
StatusFields unpackStatusString(const std::string& statusString);
std::string packStatusString(const StatusFields& fields);

}  // namespace ordedit
