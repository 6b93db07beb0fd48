// Long messages are broken between words, within a row's width.
#include "wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The space at a break is dropped, even when it lies just past the width: at width 7, "one two
// three" has that space at index 7 and still gives "one two". Empty text gives one empty line, not
// none.
TEST(WrappedLines, BreakAtTheLastSpaceThatFits) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t width;
    Lines lines;
  };
  const Case cases[] = {
      {"short", "one two", 10, {"one two"}},
      {"exactly the width", "one two", 7, {"one two"}},
      {"break at a space", "one two three", 8, {"one two", "three"}},
      {"a space at the width", "one two three", 7, {"one two", "three"}},
      {"a word longer than a row is cut", "abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
      {"empty", "", 5, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(text::wrappedLines(c.text, c.width), c.lines) << c.label;
}

}  // namespace
