// Padding of terminfo strings, which come from outside, over any text and any padding
// settings: no sanitizer report; the output is never longer than the text and the padding
// bound together; a text without a delay passes unchanged; and where no pad character can
// be sent, delays are only ever taken out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal_draw.h"

namespace {

// Four bytes, lowest first, as a signed number of any value.
std::int32_t numberAt(const std::uint8_t* bytes) {
  const std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                              std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  return static_cast<std::int32_t>(value);
}

}  // namespace

// The input: a byte of flags (1 every delay is sent, 2 the terminal takes pad characters),
// the pad character, the baud rate and the affected lines in four bytes each, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t header = 10;
  if (size < header) return 0;
  console::Padding padding;
  padding.normalDelays = (data[0] & 1) != 0;
  padding.takesPadCharacters = (data[0] & 2) != 0;
  padding.padCharacter = static_cast<char>(data[1]);
  padding.baudRate = numberAt(data + 2);
  const int affectedLines = numberAt(data + 6);
  const std::string_view text(reinterpret_cast<const char*>(data) + header, size - header);

  const std::string out = console::withPadding(text, padding, affectedLines);
  if (out.size() > text.size() + console::maxPadCharacters) __builtin_trap();
  if (text.find("$<") == std::string_view::npos && out != text) __builtin_trap();
  if ((!padding.takesPadCharacters || padding.baudRate <= 0) && out.size() > text.size())
    __builtin_trap();
  return 0;
}
