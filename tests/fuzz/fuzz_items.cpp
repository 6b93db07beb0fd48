// The item rules over arbitrary bytes: a typed line cut into a text and a number item, and
// a text file read item by item to its end. Every read must move on, so no caller can loop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fatal_error.h"
#include "items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses, bit by bit, whether each file item is read as text or number.
  const std::uint8_t choices = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto line = bytes.substr(0, bytes.find_first_of("\r\n"));
  if (const auto text = text::cutTextItem(line)) {
    if (text->size() > line.size()) __builtin_trap();
    // An unquoted item ends at the first comma and keeps no trailing space.
    const auto start = line.find_first_not_of(" \t");
    if (start != std::string_view::npos && line[start] != '"' &&
        (text->find(',') != std::string::npos || (!text->empty() && text->back() == ' ')))
      __builtin_trap();
  }
  text::cutNumberItem(line);

  text::TextFile file{"fuzz.dat", std::string(bytes), 0};
  for (int item = 0; !text::atEndOfFile(file); ++item) {
    const std::size_t before = file.position;
    try {
      if (choices & (1u << (item % 8)))
        text::readNumberItem(file);
      else
        text::readTextItem(file);
    } catch (const base::FatalError&) {
      break;
    }
    if (file.position <= before || file.position > file.bytes.size()) __builtin_trap();
  }
  return 0;
}
