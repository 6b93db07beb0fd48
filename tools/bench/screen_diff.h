// What a terminal shows, as read back from the emulator, and the fewest bytes that can take it
// from one picture to the next: for each run of changed cells on a row one cursor move, a
// colour change wherever the colour needed differs from the one in force (a blank needs only
// its background), and the glyph bytes; then one move to put the cursor where it belongs.
#pragma once

#include <cstddef>
#include <vector>

#include "pty_harness.h"

namespace bench {

struct Snapshot {
  int rows = 0;
  int columns = 0;
  std::vector<e2e::ShownCell> cells;  // row by row
  int cursorRow = 0;
  int cursorColumn = 0;
};

struct ChangedCell {
  int row;
  int column;
  e2e::ShownCell shown;
};

Snapshot takeSnapshot(const e2e::PtySession& session, int rows = 25, int columns = 80);

// The cells of `after` that look different from `before`, row by row (the foreground of a
// blank cannot be seen).
std::vector<ChangedCell> changedCells(const Snapshot& before, const Snapshot& after);

// True when the session shows every one of `cells` and its cursor is at the place given.
bool showsCells(const e2e::PtySession& session, const std::vector<ChangedCell>& cells,
                int cursorRow, int cursorColumn);

// The lower bound above, in bytes, for an xterm-style terminal (ECMA-48 cursor moves and
// colour changes, UTF-8 glyphs). The colour in force at the start is taken to be the one the
// first changed cell needs, so the bound never counts a change the program might not need.
std::size_t lowerBoundBytes(const Snapshot& before, const Snapshot& after);

}  // namespace bench
