// A picture of the terminal's screen as SVG: every cell's character in its PC colours on its
// PC background, in a monospace font, so that the pictures in the documentation are what the
// programs really show.
#pragma once

#include <string>
#include <string_view>

#include "pty_harness.h"

namespace docs_test {

// The whole 25 x 80 screen of `session`; `title` becomes the picture's title.
std::string svgPicture(const e2e::PtySession& session, std::string_view title);

}  // namespace docs_test
