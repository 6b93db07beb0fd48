// JSON strings of CP437 texts: the UTF-8 of their glyphs (utf8.h) in double quotes, with a
// double quote and a backslash escaped. A glyph is never a control character, so nothing else
// is escaped, and whatever the bytes the string is valid JSON.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The most bytes that the string of a text of `bytes` bytes takes: its quotes and the longest
// form of every byte (glyph_forms.h).
constexpr std::size_t jsonStringRoom(std::size_t bytes) {
  return 4 * bytes + 2;
}

// Writes the string at `at`, which has jsonStringRoom of the text; gives the end.
char* putJsonString(char* at, std::string_view cp437);

}  // namespace text
