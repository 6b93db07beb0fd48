// The scans of players.dat against cat reading the same file, warm cache: in-process, the
// search for the last player and the deleted accounts count; as programs, ordedit's export,
// check and diff, and the peak memory of export and diff beside that of a small game's. And the
// peak memory of ORDEDIT's deleted accounts browser on a file of deleted records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "figure.h"
#include "session.h"

namespace bench {

struct ScanRuns {
  std::vector<std::size_t> playerCounts;  // one players.dat of each size for the scans
  std::size_t deletedPlayers;             // the file of the browser's memory figure
  int runs;                               // of each scan and of cat
  int browserRuns;                        // ORDEDIT sessions for the memory figure
};

std::vector<Figure> scanFigures(const std::string& ordedit, const ScanRuns& runs);

std::vector<Figure> subcommandFigures(const std::string& ordedit,
                                      const test_support::GameDirectory& smallGame,
                                      std::size_t smallPlayers,
                                      const test_support::GameDirectory& bigGame,
                                      std::size_t bigPlayers, int runs);

}  // namespace bench
