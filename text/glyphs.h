// CP437: the glyph of every byte, and the byte of a typed character.
#pragma once

#include <cstdint>
#include <optional>

namespace text {

char32_t glyphOf(std::uint8_t byte);  // 0x00 shows as a blank
// The CP437 byte for a typed character; none for characters CP437 lacks and for controls.
std::optional<std::uint8_t> byteForTyped(char32_t character);

}  // namespace text
