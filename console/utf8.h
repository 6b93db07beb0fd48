// UTF-8: the bytes of one character, and a CP437 text as the UTF-8 of its glyphs.
#pragma once

#include <string>
#include <string_view>

namespace console {

void appendUtf8(std::string& out, char32_t character);
// Every byte as its CP437 glyph (glyphOf): control bytes as their pictures, 0x00 as a blank.
std::string utf8FromCp437(std::string_view bytes);

}  // namespace console
