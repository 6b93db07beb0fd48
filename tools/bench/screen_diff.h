// What a terminal shows, as read back from the emulator, and the fewest bytes that can take it
// from one picture to the next: for each run of changed cells on a row one cursor move, a
// colour change wherever the colour needed differs from the one in force (a blank needs only
// its background), and the glyph bytes or an erase of a run of blanks; then one move to put
// the cursor where it belongs. Or a clear in black and the same for every cell that is not a
// black blank, where that is fewer.
#pragma once

#include <cstddef>
#include <vector>

#include "picture_file.h"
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

// The snapshot as a picture for the minimal curses program to draw.
Picture pictureOf(const Snapshot& snapshot);

// The cells of `after` that look different from `before`, row by row (the foreground of a
// blank cannot be seen).
std::vector<ChangedCell> changedCells(const Snapshot& before, const Snapshot& after);

// True when the session shows every one of `cells` and its cursor is at the place given.
bool showsCells(const e2e::PtySession& session, const std::vector<ChangedCell>& cells,
                int cursorRow, int cursorColumn);

// The lower bound above, in bytes, for an xterm-style terminal (ECMA-48 cursor moves, erases
// and colour changes, UTF-8 glyphs). The picture does not show the colour in force at the
// start: the first changed cell is taken to need one change, of what it shows (a blank its
// background, any other cell its foreground).
std::size_t lowerBoundBytes(const Snapshot& before, const Snapshot& after);

}  // namespace bench
