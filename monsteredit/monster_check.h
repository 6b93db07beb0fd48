// ordmon check: a read-only consistency report of the twelve level files.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "findings.h"

namespace ordmon {

// Every kind of finding of the check, by the name scripts see, and how a folded line counts it.
inline constexpr auto monsterFindingKinds = std::to_array<cli::FindingKind>({
    {"missing-level", "missing level file", "missing level files"},
    {"count-line", "count line that is no count", "count lines that are no count"},
    {"count-mismatch", "count that does not match the names", "counts that do not match the names"},
    {"too-many-monsters", "count above 60", "counts above 60"},
    {"too-many-names", "level of more than 60 names", "levels of more than 60 names"},
    {"empty-name", "empty name", "empty names"},
    {"control-byte", "name holding a control byte", "names holding a control byte"},
});

// Reports every finding of the level files, one for each cause; throws FatalError when one
// cannot be read.
void checkLevelFiles(const storage::GameDirectory& game, cli::FindingReport& report);

// The findings of check on the shape of a level file given as `bytes`: a count line that does
// not read, or does not match the names, or asks for more than the editor takes; more names
// than it takes (cli::ShapeCheck). An empty name is no fault of the shape.
std::vector<cli::Finding> checkLevelFileShape(std::string_view name, std::string_view bytes);

int runCheck(const cli::SubcommandRun& run);

}  // namespace ordmon
