// UTF-8: the bytes of one character, a CP437 text as the UTF-8 of its glyphs, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The length of the UTF-8 form that a lead byte begins (0: it begins none), and the range of
// its second byte, which rules out overlong forms, surrogates and values past U+10FFFF.
struct Utf8Lead {
  std::size_t length;
  std::uint8_t secondLowest;
  std::uint8_t secondHighest;
};
Utf8Lead utf8Lead(std::uint8_t lead);

void appendUtf8(std::string& out, char32_t character);
// Every byte as its CP437 glyph (glyphOf): control bytes as their pictures, 0x00 as a blank.
std::string utf8FromCp437(std::string_view bytes);
// The CP437 bytes whose glyphs the UTF-8 text shows, so that what utf8FromCp437 gives comes
// back as it was (a blank as a space; 0x00 never). Nothing for text that is not UTF-8 or holds
// a character that is no CP437 glyph.
std::optional<std::string> cp437FromUtf8(std::string_view text);

}  // namespace text
