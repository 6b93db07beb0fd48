// ordedit check: a read-only consistency report of namelist.dat and players.dat.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "findings.h"

namespace ordedit {

// Every kind of finding of the check, by the name scripts see, and how a folded line counts it.
inline constexpr auto playerFindingKinds = std::to_array<cli::FindingKind>({
    {"alias-opens-no-record", "entry whose alias opens no record",
     "entries whose alias opens no record"},
    {"same-record", "entry that opens the record of an entry before it",
     "entries that open the record of an entry before them"},
    {"no-tilde", "line without a tilde", "lines without a tilde"},
    {"comma", "line holding a comma", "lines holding a comma"},
    {"leading-quote", "line starting with a double quote", "lines starting with a double quote"},
    {"bare-line-feed", "line ended by a line feed alone", "lines ended by a line feed alone"},
    {"empty-bbs-name", "entry with an empty BBS name", "entries with an empty BBS name"},
    {"control-byte", "text holding a control byte", "texts holding a control byte"},
    {"too-many-entries", "name list of more than 50 entries", "name lists of more than 50 entries"},
    {"early-end", "record that ends the player data early",
     "records that end the player data early"},
    {"unlisted-record", "record that no name-list entry opens",
     "records that no name-list entry opens"},
    {"partial-record", "partial record", "partial records"},
    {"status-shape", "status string that does not end in its bar",
     "status strings that do not end in their bar"},
    {"refused-value", "value its edit-screen command would refuse",
     "values their edit-screen commands would refuse"},
    {"level-out-of-range", "level outside 1 to 12", "levels outside 1 to 12"},
});

// Reports every finding of the two files; throws FatalError when one cannot be read.
void checkPlayerFiles(const storage::GameDirectory& game, cli::FindingReport& report);

// The findings of check on the shape of namelist.dat or players.dat given as `bytes`: name-list
// lines that do not read back as one entry each, and a partial last record (cli::ShapeCheck).
std::vector<cli::Finding> checkPlayerFileShape(std::string_view name, std::string_view bytes);

int runCheck(const cli::SubcommandRun& run);

}  // namespace ordedit
