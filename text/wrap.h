// Messages longer than a row, broken between words so that none is cut at the screen's edge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The text cut into rows of at most `width` characters, each break at a space (which is
// dropped); a word longer than a row is cut where the row ends.
std::vector<std::string> wrappedLines(std::string_view text, std::size_t width);

}  // namespace text
