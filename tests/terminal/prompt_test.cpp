// Prompted input: the prompt and "? ", the line editor, and the question asked again when
// the answer breaks the item rules.
#include "prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "keyboard.h"
#include "scripted_terminal.h"
#include "session.h"

namespace {

using test_support::line;
using test_support::typed;

using test_support::row;

// SetUp runs once per test, not once per case, so a test that loops over cases resets the console
// itself; otherwise the second case would start below the first and row(1) would show the wrong
// answer.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override { console::resetConsole(); }
};

TEST_F(PromptTest, TextAnswersByTheItemRules) {
  struct Case {
    const char* typed;
    const char* answer;
  };
  // Spaces around an unquoted answer are dropped, while quotes keep both the spaces and a comma
  // inside them. An empty line is a valid answer, not a reason to ask again.
  for (const Case& c : {Case{"   Bob   ", "Bob"}, Case{"\"Smith, John\"", "Smith, John"},
                        Case{"", ""}, Case{"\"  padded  \"", "  padded  "}}) {
    console::resetConsole();
    test_support::setScript(line(c.typed));
    EXPECT_EQ(console::askText("Name"), c.answer) << c.typed;
    // The row shows the keys as typed, quotes and leading spaces included, though the answer has
    // lost them.
    EXPECT_EQ(row(1), test_support::withoutTrailingSpaces(std::string("Name? ") + c.typed));
    EXPECT_EQ(console::cursorRow(), 2);
    EXPECT_EQ(console::cursorColumn(), 1);
  }
}

TEST_F(PromptTest, RejectedTextAnswerAsksAgainBelowABlankRow) {
  // The comma outside quotes makes the first line two items, so it is refused and the second line
  // of the script answers the repeated question.
  test_support::setScript(line("Smith, John") + line("Smith"));
  EXPECT_EQ(console::askText("Name"), "Smith");
  EXPECT_EQ(row(1), "Name? Smith, John");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "Redo from start");
  EXPECT_EQ(row(4), "Name? Smith");
}

TEST_F(PromptTest, NumberAnswers) {
  struct Case {
    const char* typed;
    float value;
  };
  // An empty line counts as 0 and &H starts a hexadecimal number. 99999999 needs more bits than a
  // float's 24-bit significand holds; floats of that size are 8 apart, so it rounds to 100000000.
  for (const Case& c : {Case{"", 0}, Case{" 12 ", 12}, Case{"-2.5", -2.5f}, Case{"1E3", 1000},
                        Case{"&HFF", 255}, Case{"99999999", 100000000.0f}}) {
    console::resetConsole();
    test_support::setScript(line(c.typed));
    EXPECT_EQ(console::askNumber(""), c.value) << c.typed;
  }
}

TEST_F(PromptTest, RejectedNumbersShowRedoFromStartAndOverflow) {
  // The refusals come from text that is no number, from two items instead of one, and from a value
  // above the float maximum of about 3.4E38.
  test_support::setScript(line("abc") + line("1,2") + line("1E39") + line("7"));
  EXPECT_EQ(console::askNumber("How many"), 7);
  // A refusal adds a blank row and its message, and the overflow one more row: 3 + 3 + 4 rows,
  // then the accepted question makes 11, the bound of the loop below.
  const char* expected[] = {
      "How many? abc",  "", "Redo from start", "How many? 1,2",   "",           "Redo from start",
      "How many? 1E39", "", "Overflow",        "Redo from start", "How many? 7"};
  for (int r = 0; r < 11; ++r) EXPECT_EQ(row(r + 1), expected[r]) << "row " << r + 1;
}

TEST_F(PromptTest, LineEditingKeys) {
  using console::extendedKey;
  const auto left = extendedKey(console::scanLeft);
  const auto right = extendedKey(console::scanRight);
  const auto home = extendedKey(console::scanHome);
  const auto end = extendedKey(console::scanEnd);
  const auto insert = extendedKey(console::scanInsert);
  const auto del = extendedKey(console::scanDelete);
  struct Case {
    const char* name;
    // One string per key, since an extended key is a single element too.
    std::vector<std::string> keys;
    const char* answer;
  };
  // Typing inserts until Insert is pressed. In the overtype case, two lefts after "axc" put the
  // cursor on the x, Insert switches the mode, and b replaces the x to give "abc".
  const Case cases[] = {
      {"backspace", typed("abx\bc"), "abc"},
      {"backspace at the start", typed("\b\ba"), "a"},
      {"left and insert", typed("ac") + std::vector{left} + typed("b"), "abc"},
      {"home", typed("bc") + std::vector{home} + typed("a"), "abc"},
      {"end", typed("ab") + std::vector{home, end} + typed("c"), "abc"},
      {"delete", typed("abxc") + std::vector{left, left, del}, "abc"},
      {"delete at the end", typed("abc") + std::vector{del}, "abc"},
      {"overtype", typed("axc") + std::vector{left, left, insert} + typed("b"), "abc"},
      {"overtype past the end appends", typed("ab") + std::vector{insert} + typed("c"), "abc"},
      {"right stops at the end", typed("ab") + std::vector{right, right} + typed("c"), "abc"},
      {"escape clears",
       typed("xyz\x1b"
             "abc"),
       "abc"},
      {"arrows and function keys are not text",
       typed("a") + std::vector{extendedKey(0x3B)} + typed("bc"), "abc"},
  };
  for (const Case& c : cases) {
    console::resetConsole();
    // The carriage return that ends the input is added here, so the cases hold only the editing
    // keys.
    test_support::setScript(c.keys + typed("\r"));
    EXPECT_EQ(console::askText(""), c.answer) << c.name;
    // The row is checked as well as the answer, because an edit could give the right text and
    // still leave old characters on the screen.
    EXPECT_EQ(row(1), std::string("? ") + c.answer) << c.name;
  }
}

TEST_F(PromptTest, TheLineHoldsAtMost255Characters) {
  // The last 45 characters are dropped without ending the input; the line still waits for its
  // return key.
  test_support::setScript(line(std::string(300, 'q')));
  EXPECT_EQ(console::askText(""), std::string(255, 'q'));
  EXPECT_EQ(console::cursorRow(), 5);  // "? " and 255 characters end in row 4
}

TEST_F(PromptTest, ALongLineWrapsAndScrollsWithTheTextArea) {
  // Row 24 is the last row that scrolls. The prompt and 100 characters take 102 columns, so
  // wrapping scrolls once and ending the line scrolls again, which leaves the text in rows 22 and
  // 23.
  console::moveCursor(24, 1);
  test_support::setScript(line(std::string(100, 'r')));
  EXPECT_EQ(console::askText(""), std::string(100, 'r'));
  EXPECT_EQ(row(22), "? " + std::string(78, 'r'));
  EXPECT_EQ(row(23), std::string(22, 'r'));
  EXPECT_EQ(console::cursorRow(), 24);
}

TEST_F(PromptTest, AnAnswerFillingTheRowLeavesNoBlankRow) {
  // "? " and 78 characters fill exactly 80 columns. The cursor must not have moved on already when
  // the line ends, or it would finish in row 3.
  test_support::setScript(line(std::string(78, 's')));
  console::askText("");
  EXPECT_EQ(console::cursorRow(), 2);
  EXPECT_EQ(console::cursorColumn(), 1);
}

TEST_F(PromptTest, KeysTypedAheadAreTheAnswer) {
  // With an empty script, these pending keys are the only source of the answer.
  console::state().pendingKeys = {"4", "2", "\r"};
  test_support::setScript({});
  EXPECT_EQ(console::askNumber(""), 42);
}

}  // namespace
