// The item rules for typed lines and for text files.
#include "items.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "session.h"

namespace {

using text::NumberStatus;

// A typed line has to be one item and nothing more. In a file, a comma merely ends an item and the
// next read goes on behind it; here "Smith, John" is rejected whole unless it is quoted. Rejection
// differs from an empty item: "" and a pair of quotes both give an empty text. An unclosed quote
// takes everything to the end of the line, commas and trailing blanks included.
TEST(CutTextItem, TakesOneTextItemOrRejectsTheLine) {
  struct Case {
    const char* line;
    const char* item;  // nullptr: the line is rejected
  };
  const Case cases[] = {
      {"", ""},
      {"Bob", "Bob"},
      {"   Bob   ", "Bob"},
      {"\t Bob\t", "Bob\t"},  // tabs are skipped before the item, but only spaces after it
      {"Joe Bloggs ~Joe  ", "Joe Bloggs ~Joe"},
      {"`2Green `$gold", "`2Green `$gold"},
      {"Smith, John", nullptr},
      {"Smith,", nullptr},
      {",", nullptr},
      {"\"Smith, John\"", "Smith, John"},
      {"  \"Smith, John\"  ", "Smith, John"},
      {"\" padded \"", " padded "},
      {"\"no closing quote, at all", "no closing quote, at all"},
      {"\"unclosed, blanks kept  \t", "unclosed, blanks kept  \t"},
      {"\"\"", ""},
      {"\"Smith\" John", nullptr},
      {"\"Smith\",", nullptr},
      {"say \"hi\"", "say \"hi\""},
      {"it's", "it's"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> item = text::cutTextItem(c.line);
    if (c.item == nullptr) {
      EXPECT_FALSE(item.has_value()) << '"' << c.line << "\" gave \"" << item.value_or("") << '"';
    } else {
      // The check must end the test on failure, because the next line dereferences the optional.
      ASSERT_TRUE(item.has_value()) << '"' << c.line << '"';
      EXPECT_EQ(*item, c.item) << '"' << c.line << '"';
    }
  }
}

// An empty line counts as the number 0, not as an error. Overflow has its own status: 1E39 is well
// formed, but beyond the largest single-precision value, about 3.4E38.
TEST(CutNumberItem, TakesOneNumberOrRejectsTheLine) {
  EXPECT_EQ(text::cutNumberItem("").value, 0);
  EXPECT_EQ(text::cutNumberItem(" 12 ").value, 12);
  EXPECT_EQ(text::cutNumberItem("1,2").status, NumberStatus::notANumber);
  EXPECT_EQ(text::cutNumberItem("12,").status, NumberStatus::notANumber);
  EXPECT_EQ(text::cutNumberItem("abc").status, NumberStatus::notANumber);
  EXPECT_EQ(text::cutNumberItem("1E39").status, NumberStatus::overflow);
}

// GoogleTest builds a new fixture for each test, so tests share no directory object. Within one
// test every case goes through the same file name.
class TextFileTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;

  // The bytes go through a real file and the production opener, so the rules are tested on what
  // openTextFile delivers. The write has to replace the bytes of the case before, or items of
  // earlier cases would show up again.
  text::TextFile fileHolding(const std::string& bytes) {
    dir.write("items.txt", bytes);
    return storage::openTextFile(dir.prefix() + "items.txt");
  }

  // Every text item of a file, read as the callers do: test for the end before each one.
  std::vector<std::string> textItemsOf(const std::string& bytes) {
    text::TextFile file = fileHolding(bytes);
    // The end has to be tested before each read: reading there throws, and an empty item cannot
    // mark the end, since an empty line gives one too.
    std::vector<std::string> items;
    while (!text::atEndOfFile(file)) items.push_back(text::readTextItem(file));
    return items;
  }
};

// The place of an opening quote decides how far an unclosed one reaches. At the very start of an
// item it runs over line ends to the end of the file, as in "open, all. Behind a tab or a dropped
// line feed, the item ends with its line and loses its trailing spaces, so both such cases give
// just "ab".
TEST_F(TextFileTest, TextItemsFollowTheFileRules) {
  using Items = std::vector<std::string>;
  struct Case {
    const char* label;
    std::string bytes;
    Items items;
  };
  // The literals with \x1A are split because a hex escape takes in every hex digit after it: \x1Ac
  // would be read as one escape.
  const Case cases[] = {
      {"trailing spaces dropped", "Joe Bloggs ~Joe  \r\n", {"Joe Bloggs ~Joe"}},
      {"comma ends an item", "Smith, John ~JS\r\n", {"Smith", "John ~JS"}},
      {"leading spaces skipped", "   Bob\r\nAl\r\n", {"Bob", "Al"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"no line end at the end", "a\r\nb", {"a", "b"}},
      {"lone line feeds dropped", "one\ntwo\r\nthree\n", {"onetwo", "three"}},
      {"a trailing tab stays", "a\tb\t\r\n", {"a\tb\t"}},
      {"quoted after a tab: the trailing spaces go first", "\t\"ab  \r\n", {"ab"}},
      {"quoted after a dropped line feed", "\n\"ab  \r\n", {"ab"}},
      {"quotes keep commas and line ends",
       "\"Smith, John\"\r\n\"two\r\nlines\"\r\n",
       {"Smith, John", "two\r\nlines"}},
      {"spaces and one comma after a quote", "\"a\"  ,b\r\n", {"a", "b"}},
      {"other text after a quote is the next item", "\"a\"b\r\n", {"a", "b"}},
      {"unclosed quote runs to the end", "\"open, all\r\nthe way", {"open, all\r\nthe way"}},
      {"a quote inside an item stays", "say \"hi\"\r\n", {"say \"hi\""}},
      {"0x1A ends the file",
       "a\r\nb\r\n\x1A"
       "c\r\n",
       {"a", "b"}},
      {"0x1A inside a line",
       "ab\x1A"
       "cd\r\n",
       {"ab"}},
      {"CP437 bytes kept", "\x82t\xA4\r\n", {"\x82t\xA4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(textItemsOf(c.bytes), c.items) << c.label;
}

// A text written with fileItem reads back whole: a comma puts it in quotes, anything else is
// written exactly as it is.
TEST_F(TextFileTest, AFileItemReadsBackAsTheSameText) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"Rat", "Rat"},
      {"Rat, Sewer", "\"Rat, Sewer\""},
      {",", "\",\""},
      {"Bob ~Al, the Bold", "\"Bob ~Al, the Bold\""},
      {"say \"hi\"", "say \"hi\""},
      {"`4Red, `2Green", "\"`4Red, `2Green\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::fileItem(c.text), c.written) << c.text;
    // The second item proves that reading stopped just behind the first one's line end. A leftover
    // quote or comma would put another item before "next".
    EXPECT_EQ(textItemsOf(text::fileItem(c.text) + "\r\nnext\r\n"),
              (std::vector<std::string>{c.text, "next"}))
        << c.text;
  }
}

TEST_F(TextFileTest, NumberItemsEndAtASpaceToo) {
  // Each line must give 5 and also be used up completely, so the closing spaces, comma, quote or
  // line end belong to the item.
  for (const char* line : {" 5 \r\n", "5\r\n", " 5\r\n", "5  ,", "\"5\"\r\n"}) {
    text::TextFile file = fileHolding(line);
    EXPECT_EQ(text::readNumberItem(file), 5) << '"' << line << '"';
    EXPECT_TRUE(text::atEndOfFile(file)) << '"' << line << '"';
  }

  // Text and number reads share one position in the file. The third line holds three numbers: -2.5
  // ends at the comma, 1E2 at the space and 7 at the line end.
  text::TextFile file = fileHolding(" 3 \r\nOrc\r\n-2.5,1E2 7\r\n12abc\r\n\r\nxyz\r\n");
  EXPECT_EQ(text::readNumberItem(file), 3);
  // The space and the line end after 3 were taken together with the number; otherwise this read
  // would give an empty text.
  EXPECT_EQ(text::readTextItem(file), "Orc");
  EXPECT_EQ(text::readNumberItem(file), -2.5f);
  EXPECT_EQ(text::readNumberItem(file), 100);
  EXPECT_EQ(text::readNumberItem(file), 7);
  EXPECT_EQ(text::readNumberItem(file), 12);  // not a number: its numeric value
  EXPECT_EQ(text::readNumberItem(file), 0);   // empty line
  // "xyz" has no leading number and gives 0, just like the empty line before it. Files are lenient
  // here, while cutNumberItem rejects "abc".
  EXPECT_EQ(text::readNumberItem(file), 0);
  EXPECT_TRUE(text::atEndOfFile(file));
}

TEST_F(TextFileTest, ReadingAtTheEndOrAnOverflowStops) {
  struct Case {
    const char* label;
    std::string bytes;
    bool number;
    const char* message;
  };
  // An end-of-file mark as the first byte makes the file count as empty: the 5 behind it is never
  // read.
  const Case cases[] = {
      {"empty file, text", "", false, "Input past end of file"},
      {"empty file, number", "", true, "Input past end of file"},
      {"only an end-of-file mark",
       "\x1A"
       "5\r\n",
       true, "Input past end of file"},
      {"number beyond single precision", "1E39\r\n", true, "Overflow"},
  };
  for (const Case& c : cases) {
    text::TextFile file = fileHolding(c.bytes);
    try {
      if (c.number)
        text::readNumberItem(file);
      else
        text::readTextItem(file);
      // Reached only when the read returned normally, so a missing exception fails the case
      // instead of passing unnoticed.
      ADD_FAILURE() << c.label << ": no error";
    } catch (const base::FatalError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.label;
    }
  }

  // The line end goes with the last item, so the second read is already at the end and throws
  // instead of giving an empty text.
  text::TextFile file = fileHolding("last\r\n");
  EXPECT_EQ(text::readTextItem(file), "last");
  EXPECT_THROW(text::readTextItem(file), base::FatalError);
}

// The opening itself has to throw; no read is needed to notice that the file is missing.
TEST_F(TextFileTest, AMissingFileIsNotFound) {
  try {
    storage::openTextFile(dir.prefix() + "missing.txt");
    ADD_FAILURE() << "no error";
  } catch (const base::FatalError& error) {
    EXPECT_STREQ(error.what(), "File not found");
  }
}

}  // namespace
