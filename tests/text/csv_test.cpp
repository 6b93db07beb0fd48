// CSV rows of CP437 texts and the UTF-8 of CP437 text, which the exports are written in.
#include "csv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "utf8.h"

namespace {

TEST(CsvTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    std::vector<std::string> fields;
    std::string row;
  };
  const Case cases[] = {
      {{"plain", "two words", ""}, "plain,two words,\r\n"},
      {{"a,b"}, "\"a,b\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{"\"", "x"}, "\"\"\"\",x\r\n"},
      // A CR or an LF of a text is its glyph, no line end: it needs no quotes.
      {{"line\rbreak", "line\nfeed"},
       "line\xe2\x99\xaa"
       "break,line\xe2\x97\x99"
       "feed\r\n"},
      {{" leading", "trailing "}, " leading,trailing \r\n"},
      // CP437 above 127 becomes UTF-8, which needs no quotes.
      {{"\x82t\xe9"}, "\xc3\xa9t\xce\x98\r\n"},
      {{"`2Bo\x81, Jr"}, "\"`2Bo\xc3\xbc, Jr\"\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    text::appendCsvRow(out, c.fields);
    EXPECT_EQ(out, c.row) << testing::PrintToString(c.fields);
  }
}

TEST(CsvTest, Cp437TextBecomesTheUtf8OfItsGlyphs) {
  struct Case {
    std::string cp437;
    std::string utf8;
  };
  const Case cases[] = {
      {"Abc `$x", "Abc `$x"},  // ASCII and colour codes as typed
      {std::string("\x00\x01\x1b\x7f", 4), " \xe2\x98\xba\xe2\x86\x90\xe2\x8c\x82"},
      {"\xb0\xdb\xff", "\xe2\x96\x91\xe2\x96\x88\xc2\xa0"},  // shades, block, no-break space
  };
  for (const Case& c : cases)
    EXPECT_EQ(text::utf8FromCp437(c.cp437), c.utf8) << testing::PrintToString(c.cp437);
  std::string wide;
  text::appendUtf8(wide, U'\U0001F600');
  EXPECT_EQ(wide, "\xf0\x9f\x98\x80");
}

// Long texts are looked at eight bytes at a time: every byte, at every place of such a word,
// must come out as it does on its own, and a character that needs quotes anywhere must get them.
TEST(CsvTest, EveryByteAtEveryPlaceOfALongText) {
  const std::string plain(19, 'a');
  for (int value = 0; value <= 255; ++value) {
    const char byte = static_cast<char>(value);
    const std::string alone = text::utf8FromCp437(std::string(1, byte));
    for (std::size_t place = 0; place < plain.size(); ++place) {
      std::string cp437 = plain;
      cp437[place] = byte;
      const std::string expected = plain.substr(0, place) + alone + plain.substr(place + 1);
      ASSERT_EQ(text::utf8FromCp437(cp437), expected) << value << " at " << place;
      std::string row;
      text::appendCsvRow(row, std::vector<std::string>{cp437});
      const std::string cell =
          byte == '"'   ? "\"" + plain.substr(0, place) + "\"\"" + plain.substr(place + 1) + "\""
          : byte == ',' ? "\"" + expected + "\""
                        : expected;
      ASSERT_EQ(row, cell + "\r\n") << value << " at " << place;
    }
  }
}

// The room a row is given holds the longest cells it can write: the widest glyphs, as every
// form is copied four bytes at a time.
TEST(CsvTest, TheWidestCellsStayInTheirRoom) {
  constexpr char canary = '#';
  for (std::size_t size = 0; size <= 20; ++size) {
    const std::string widest(size, '\xdb');  // a glyph of three UTF-8 bytes
    const std::string quoted = "\"" + widest + "\"";
    std::vector<char> out(text::csvCellRoom(widest.size()) + text::csvCellRoom(quoted.size()) +
                              text::csvRowEndRoom + 8,
                          canary);
    text::CsvRow row(out.data());
    row.cell(widest);
    row.cell(quoted);
    const char* end = row.end();
    const std::string glyphs = text::utf8FromCp437(widest);
    EXPECT_EQ(std::string(std::as_const(out).data(), end),
              glyphs + ",\"\"\"" + glyphs + "\"\"\"\r\n")
        << size;
    EXPECT_EQ(std::string(out.end() - 8, out.end()), std::string(8, canary)) << size;
  }
}

TEST(CsvTest, Utf8ReadsBackAsTheCp437ItCameFrom) {
  std::string everyByte;
  for (int byte = 1; byte <= 255; ++byte) everyByte += static_cast<char>(byte);
  EXPECT_EQ(text::cp437FromUtf8(text::utf8FromCp437(everyByte)), everyByte);
  const std::string refused[] = {
      "\xe2\x82\xac",  // the euro sign: no CP437 glyph
      "tab\there",     // a control character is no glyph
      "\xc1\x81",      // an over-long form of "A"
      "\xe2\x98",      // cut short
      "\x80",          // a continuation byte alone
  };
  for (const std::string& text : refused)
    EXPECT_EQ(text::cp437FromUtf8(text), std::nullopt) << testing::PrintToString(text);
}

}  // namespace
