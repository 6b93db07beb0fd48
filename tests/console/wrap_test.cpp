// Long messages are broken between words, within the 80 columns of a row.
#include "wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "session.h"

namespace {

using Lines = std::vector<std::string>;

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
  for (const Case& c : cases) EXPECT_EQ(console::wrappedLines(c.text, c.width), c.lines) << c.label;
}

// The message of a rename whose entry the game removed, with a long name: every row ends with a
// whole word, and the rows together are the message.
TEST(PrintWrapped, NoWordIsCutAtTheEdgeOfTheScreen) {
  console::resetConsole();
  console::printText("Save changes (y/n)? y", console::stayOnLine);
  const std::string message =
      "The game has changed the name list and Bartholomew Featherstonehaugh-Smythe ~Featherfoot "
      "is no longer in it;";
  console::printWrapped(message);
  EXPECT_EQ(test_support::row(1), "Save changes (y/n)? y");
  EXPECT_EQ(test_support::row(2),
            "The game has changed the name list and Bartholomew Featherstonehaugh-Smythe");
  EXPECT_EQ(test_support::row(3), "~Featherfoot is no longer in it;");
  EXPECT_EQ(console::cursorRow(), 4);
  EXPECT_EQ(console::cursorColumn(), 1);
}

}  // namespace
