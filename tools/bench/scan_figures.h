// The scans of players.dat against cat reading the same file, warm cache: in-process, the
// search for the last player and the deleted accounts count; as programs, ordedit's export,
// check and diff, and the peak memory of export and diff beside that of a small game's; the export
// beside plain C converters writing the same bytes. And the peak memory of ORDEDIT's deleted
// accounts browser on a file of deleted records.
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

// The plain C converters that write what ordedit export writes (tools/bench/json_anchor.c,
// csv_anchor.c).
struct ExportAnchors {
  std::string json;
  std::string csv;
};

// ordedit export in each form beside its converter, on the big game: each converter's output
// is first checked byte for byte against the export's, and a difference is an error; then the
// runs of both forms and both converters are taken in turn.
std::vector<Figure> exportFigures(const std::string& ordedit, const ExportAnchors& anchors,
                                  const test_support::GameDirectory& bigGame,
                                  std::size_t bigPlayers, int runs);

}  // namespace bench
