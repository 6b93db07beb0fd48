// The bytes that each CP437 byte is written as, in a table, and the loop that writes a text
// through such a table at a cursor: the UTF-8 of the glyphs, a CSV cell and a JSON string are
// each a table of this kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "byte_words.h"

namespace text {

inline constexpr std::size_t maxFormLength = 4;  // the room each byte of a text is given

struct ByteForm {
  std::array<char, maxFormLength> bytes{};
  std::size_t length = 0;
};
using ByteForms = std::array<ByteForm, 256>;

// Every byte as the UTF-8 of its glyph (glyphOf): at most three bytes, the rest zero.
const ByteForms& glyphForms();

// Writes the form of every byte of `bytes` at `at`, which has room for maxFormLength bytes of
// each, and gives the end. Each form is copied whole and the cursor moved by its length; eight
// bytes at once where `isPlain` takes the word as its own form.
template <typename IsPlain>
char* putForms(char* at, std::string_view bytes, const ByteForms& forms, IsPlain isPlain) {
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  for (; end - from >= static_cast<std::ptrdiff_t>(wordBytes); from += wordBytes) {
    if (isPlain(wordAt(from))) {
      std::memcpy(at, from, wordBytes);
      at += wordBytes;
      continue;
    }
    for (std::size_t i = 0; i < wordBytes; ++i) {
      const ByteForm& form = forms[static_cast<unsigned char>(from[i])];
      std::memcpy(at, form.bytes.data(), maxFormLength);
      at += form.length;
    }
  }
  for (; from < end; ++from) {
    const ByteForm& form = forms[static_cast<unsigned char>(*from)];
    std::memcpy(at, form.bytes.data(), maxFormLength);
    at += form.length;
  }
  return at;
}

}  // namespace text
