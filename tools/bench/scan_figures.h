// The scans of players.dat against cat reading the same file, warm cache: in-process, the
// search for the last player and the deleted accounts scan; as programs, ordedit's export and
// check, and the export's peak memory beside that of a small game's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "figure.h"
#include "session.h"

namespace bench {

std::vector<Figure> scanFigures(const test_support::GameDirectory& bigGame, std::size_t bigPlayers,
                                int runs);

std::vector<Figure> subcommandFigures(const std::string& ordedit,
                                      const test_support::GameDirectory& smallGame,
                                      std::size_t smallPlayers,
                                      const test_support::GameDirectory& bigGame,
                                      std::size_t bigPlayers, int runs);

}  // namespace bench
