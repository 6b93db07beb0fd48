#include "utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "byte_words.h"
#include "glyphs.h"

namespace text {

namespace {

// The glyph of every byte from 0x01 on, sorted by glyph, to find a glyph's byte.
using GlyphBytes = std::array<std::pair<char32_t, std::uint8_t>, 255>;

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
  if (form.length == 0 || at + form.length > text.size()) return std::nullopt;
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

constexpr std::size_t maxUtf8Length = 4;

// The UTF-8 form of the glyph of a byte, for the conversion of whole texts without a
// computation per byte.
struct EncodedGlyph {
  std::array<char, maxUtf8Length> bytes{};
  std::size_t length = 0;
};
using EncodedGlyphs = std::array<EncodedGlyph, 256>;

EncodedGlyphs encodedGlyphs() {
  EncodedGlyphs table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    std::string form;
    appendUtf8(form, glyphOf(static_cast<std::uint8_t>(byte)));
    std::copy(form.begin(), form.end(), table[byte].bytes.begin());
    table[byte].length = form.size();
  }
  return table;
}

bool isPrintableAscii(std::uint64_t word) {
  return !hasByteFrom128(word) && !hasByteBelow(word, ' ') && !hasByte(word, 0x7F);
}

bool isPrintableAscii(char byte) {
  return byte >= ' ' && byte <= '~';
}

}  // namespace

bool isOwnUtf8(std::string_view bytes) {
  std::size_t from = 0;
  for (; from + wordBytes <= bytes.size(); from += wordBytes)
    if (!isPrintableAscii(wordAt(bytes.data() + from))) return false;
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                     [](char byte) { return isPrintableAscii(byte); });
}

Utf8Lead utf8Lead(std::uint8_t lead) {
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
  std::string out;
  appendUtf8FromCp437(out, bytes);
  return out;
}

void appendUtf8FromCp437(std::string& out, std::string_view bytes) {
  static const EncodedGlyphs glyphs = encodedGlyphs();
  // Room for the longest form of every byte; each glyph is copied whole and the text cut to
  // what was written.
  const std::size_t start = out.size();
  out.resize(start + bytes.size() * maxUtf8Length);
  char* at = out.data() + start;
  const auto encode = [&at](char byte) {
    const EncodedGlyph& glyph = glyphs[static_cast<std::uint8_t>(byte)];
    std::memcpy(at, glyph.bytes.data(), maxUtf8Length);
    at += glyph.length;
  };
  std::size_t from = 0;
  // Eight printable ASCII bytes, their own glyphs, are copied as they are.
  for (; from + wordBytes <= bytes.size(); from += wordBytes) {
    if (isPrintableAscii(wordAt(bytes.data() + from))) {
      std::memcpy(at, bytes.data() + from, wordBytes);
      at += wordBytes;
    } else {
      for (std::size_t i = 0; i < wordBytes; ++i) encode(bytes[from + i]);
    }
  }
  for (; from < bytes.size(); ++from) encode(bytes[from]);
  out.resize(static_cast<std::size_t>(at - out.data()));
}

std::optional<std::string> cp437FromUtf8(std::string_view text) {
  static const GlyphBytes table = glyphBytes();
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto character = nextCharacter(text, at);
    if (!character) return std::nullopt;
    const auto found = std::lower_bound(table.begin(), table.end(),
                                        std::pair<char32_t, std::uint8_t>{*character, 0});
    if (found == table.end() || found->first != *character) return std::nullopt;
    bytes += static_cast<char>(found->second);
  }
  return bytes;
}

}  // namespace text
