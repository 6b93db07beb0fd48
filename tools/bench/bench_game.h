// The games the bench runs on: a temporary game directory whose players.dat holds a given
// number of invented players, and a name list that leads to the first and the last of them.
#pragma once

#include <cstddef>
#include <string>

#include "session.h"

namespace bench {

// Every this many records one is a deleted player, for the deleted accounts scan.
inline constexpr std::size_t deletedEvery = 1000;

// The alias of record `number` (1-based): "Player" and the number.
std::string benchAlias(std::size_t number);

// Writes namelist.dat (entry 1 the first player, entry 2 the last), players.dat with
// `playerCount` records (at least 2; one in `oneDeletedIn` deleted, never the last) and two
// monsters on each level into the game.
void writeBenchGame(const test_support::GameDirectory& game, std::size_t playerCount,
                    std::size_t oneDeletedIn = deletedEvery);

}  // namespace bench
