// Messages longer than a row, broken between words so that none is cut at the screen's edge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The text cut into rows of at most `width` characters, each break at a space (which is
// dropped); a word longer than a row is cut where the row ends.
std::vector<std::string> wrappedLines(std::string_view text, std::size_t width);

// Prints the text from a row of its own (below the cursor's row when the cursor is not in
// column 1), broken into rows of at most 80 characters, each ending the line.
void printWrapped(std::string_view text);

}  // namespace console
