// The scans of players.dat, measured in-process against cat reading the same file: the
// search for the last player and the deleted accounts scan, warm cache.
#pragma once

#include <cstddef>
#include <vector>

#include "figure.h"
#include "session.h"

namespace bench {

std::vector<Figure> scanFigures(const test_support::GameDirectory& bigGame, std::size_t bigPlayers,
                                int runs);

}  // namespace bench
