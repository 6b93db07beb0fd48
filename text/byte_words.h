// Tests of eight bytes at once, for the loops over long texts: a word read from the text (in any
// byte order) holds a byte of some kind, or none.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace text {

inline constexpr std::size_t wordBytes = sizeof(std::uint64_t);

inline std::uint64_t wordAt(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, wordBytes);
  return word;
}

namespace byte_words {
inline constexpr std::uint64_t ones = 0x0101010101010101;
inline constexpr std::uint64_t highBits = 0x8080808080808080;
}  // namespace byte_words

// Some byte of the word is below `limit` (at most 128). Exact for the word as a whole: a false
// mark can only follow a true one.
constexpr bool hasByteBelow(std::uint64_t word, std::uint8_t limit) {
  return ((word - byte_words::ones * limit) & ~word & byte_words::highBits) != 0;
}

constexpr bool hasByte(std::uint64_t word, std::uint8_t value) {
  return hasByteBelow(word ^ (byte_words::ones * value), 1);
}

constexpr bool hasByteFrom128(std::uint64_t word) {
  return (word & byte_words::highBits) != 0;
}

// Every byte of the word is printable ASCII, a space to a tilde.
constexpr bool isPrintableAscii(std::uint64_t word) {
  return !hasByteFrom128(word) && !hasByteBelow(word, ' ') && !hasByte(word, 0x7F);
}

}  // namespace text
