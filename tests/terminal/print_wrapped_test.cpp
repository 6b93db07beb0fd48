// Long messages are printed broken between words, within the 80 columns of a row.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "session.h"

namespace {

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
