/*
 * Converts CP437 bytes to the UTF-8 of their glyphs and back. The way out goes through a table of
 * ready forms, one for each byte, built from glyphOf on first use. The way back decodes one
 * character at a time and looks it up by binary search in a second table, sorted by glyph.
 * Malformed UTF-8 or a character without a byte ends the whole conversion with no result, never a
 * partial one.
 */
#include "utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "byte_words.h"
#include "glyph_forms.h"
#include "glyphs.h"

namespace text {

namespace {

// The glyph of every byte from 0x01 on, sorted by glyph, to find a glyph's byte.
using GlyphBytes = std::array<std::pair<char32_t, std::uint8_t>, 255>;

// Byte 0x00 is left out because it shows as a blank: a typed space must come back as 0x20, not as
// 0x00.
GlyphBytes glyphBytes() {
  GlyphBytes table{};
  for (int byte = 1; byte <= 255; ++byte)
    table[static_cast<std::size_t>(byte - 1)] = {glyphOf(static_cast<std::uint8_t>(byte)),
                                                 static_cast<std::uint8_t>(byte)};
  std::sort(table.begin(), table.end());
  return table;
}

// The next character of UTF-8 `text` from `at` on (moving `at` past it); nothing for bytes
// that are not the UTF-8 form of one.
std::optional<char32_t> nextCharacter(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  const Utf8Lead form = utf8Lead(lead);
  // The length is checked against the text first, so a character cut off at the end is refused and
  // the loop below stays within bounds.
  if (form.length == 0 || at + form.length > text.size()) return std::nullopt;
  // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four. E2 96 88 starts with 0x2, becomes 0x96 after the second byte and 0x2588 after
  // the third.
  char32_t character = lead & (0xFFu >> (form.length + 1));
  for (std::size_t i = 1; i < form.length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    const bool fits =
        i == 1 ? next >= form.secondLowest && next <= form.secondHighest : (next & 0xC0) == 0x80;
    if (!fits) return std::nullopt;
    character = (character << 6) | (next & 0x3Fu);
  }
  at += form.length;
  return character;
}

}  // namespace

const ByteForms& glyphForms() {
  static const ByteForms forms = [] {
    ByteForms table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
      std::string form;
      appendUtf8(form, glyphOf(static_cast<std::uint8_t>(byte)));
      std::copy(form.begin(), form.end(), table[byte].bytes.begin());
      table[byte].length = form.size();
    }
    return table;
  }();
  return forms;
}

Utf8Lead utf8Lead(std::uint8_t lead) {
  // 0xC0 and 0xC1 are not accepted, as they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

void appendUtf8(std::string& out, char32_t character) {
  const auto byte = [&out](char32_t bits) { out += static_cast<char>(bits); };
  if (character < 0x80) {
    byte(character);
  } else if (character < 0x800) {
    byte(0xC0 | (character >> 6));
    byte(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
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
  // Room for the longest form of every byte, cut to what was written.
  std::string out(bytes.size() * maxFormLength, '\0');
  const char* end = putForms(out.data(), bytes, glyphForms(),
                             [](std::uint64_t word) { return isPrintableAscii(word); });
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

std::optional<std::string> cp437FromUtf8(std::string_view text) {
  static const GlyphBytes table = glyphBytes();
  std::string bytes;
  // One reservation is enough, since each character takes at least one byte of input and gives
  // exactly one.
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto character = nextCharacter(text, at);
    if (!character) return std::nullopt;
    // Stored bytes start at 1, so a pair with byte 0 sorts just before the entries of its glyph
    // and the search lands on the first of them.
    const auto found = std::lower_bound(table.begin(), table.end(),
                                        std::pair<char32_t, std::uint8_t>{*character, 0});
    if (found == table.end() || found->first != *character) return std::nullopt;
    bytes += static_cast<char>(found->second);
  }
  return bytes;
}

}  // namespace text
