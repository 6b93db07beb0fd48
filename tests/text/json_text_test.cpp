// JSON strings of CP437 texts, written straight from the bytes: each must be what the JSON
// library writes for the UTF-8 of the same text.
#include "json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "utf8.h"

namespace {

std::string jsonString(const std::string& cp437) {
  std::string out(text::jsonStringRoom(cp437.size()), '\0');
  out.resize(static_cast<std::size_t>(text::putJsonString(out.data(), cp437) - out.data()));
  return out;
}

std::string libraryString(const std::string& cp437) {
  return nlohmann::json(text::utf8FromCp437(cp437)).dump();
}

TEST(JsonTextTest, HostileTextsAreWrittenAsTheLibraryWritesThem) {
  const std::string cases[] = {
      "",
      "Plain words",
      "say \"hi\"",
      "back\\slash\\",
      "\\\"",
      "`2Green `$and `!white",                                          // colour codes
      std::string("\x00\x01\x07\x08\x09\x0a\x0c\x0d\x1b\x1f\x7f", 11),  // control bytes
      "\x80\x81\xb0\xdb\xe0\xfe\xff",                                   // CP437 above 127
      "Ann\x81\",\r\n\\tail of eight+ bytes\"",  // all at once, over several words
  };
  for (const std::string& cp437 : cases)
    EXPECT_EQ(jsonString(cp437), libraryString(cp437)) << testing::PrintToString(cp437);
}

// Long texts are looked at eight bytes at a time: every byte, at every place of such a word.
TEST(JsonTextTest, EveryByteAtEveryPlaceOfALongText) {
  const std::string plain(19, 'a');
  for (int value = 0; value <= 255; ++value) {
    for (std::size_t place = 0; place < plain.size(); ++place) {
      std::string cp437 = plain;
      cp437[place] = static_cast<char>(value);
      ASSERT_EQ(jsonString(cp437), libraryString(cp437)) << value << " at " << place;
    }
  }
}

// The room a writer is given holds the longest text it can write: the widest glyphs, as
// every form is copied four bytes at a time.
TEST(JsonTextTest, TheWidestTextsStayInTheirRoom) {
  constexpr char canary = '#';
  for (std::size_t size = 0; size <= 20; ++size) {
    const std::string widest(size, '\xdb');  // a glyph of three UTF-8 bytes
    std::vector<char> out(text::jsonStringRoom(size) + 8, canary);
    const char* end = text::putJsonString(out.data(), widest);
    EXPECT_EQ(std::string(std::as_const(out).data(), end), libraryString(widest)) << size;
    EXPECT_EQ(std::string(out.end() - 8, out.end()), std::string(8, canary)) << size;
  }
}

}  // namespace
