/*
 * Encodes a code point as one to four UTF-8 bytes, and converts CP437 text by sending the glyph of
 * each byte outside printable ASCII through that encoder.
 */
#include "utf8.h"

#include <cstdint>

#include "glyphs.h"

namespace console {

void appendUtf8(std::string& out, char32_t character) {
  const auto byte = [&out](char32_t bits) { out += static_cast<char>(bits); };
  if (character < 0x80) {
    byte(character);
  } else if (character < 0x800) {
    byte(0xC0 | (character >> 6));
    byte(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    // U+2592 becomes E2 96 92: its top four bits, then two groups of six.
    byte(0xE0 | (character >> 12));
    byte(0x80 | ((character >> 6) & 0x3F));
    byte(0x80 | (character & 0x3F));
  } else {
    byte(0xF0 | (character >> 18));
    byte(0x80 | ((character >> 12) & 0x3F));
    byte(0x80 | ((character >> 6) & 0x3F));
    byte(0x80 | (character & 0x3F));
  }
}

std::string utf8FromCp437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up are negative, fail this test and so reach glyphOf.
    if (c >= ' ' && c <= '~')  // printable ASCII is its own glyph
      out += c;
    else
      appendUtf8(out, glyphOf(static_cast<std::uint8_t>(c)));
  }
  return out;
}

}  // namespace console
