// Any bytes as the change history: reading it never fails, whatever it holds; every entry it
// reads back is one the tools could have written (written again and read, it is the same), and
// as many lines as are not entries are counted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_directory.h"
#include "history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::writeGameFile(std::string(storage::historyFileName), bytes);
  const storage::HistoryRead read =
      storage::readHistory(storage::GameDirectory(fuzz::gameDirectory()));
  std::size_t lines = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    if (end > at) ++lines;
    at = end + 1;
  }
  if (read.entries.size() + read.unreadable != lines) __builtin_trap();
  for (const storage::HistoryEntry& entry : read.entries) {
    const std::string text = storage::historyText({entry});
    const auto again = storage::historyEntryOf(std::string_view(text).substr(0, text.size() - 1));
    if (!again || !(*again == entry)) __builtin_trap();
  }
  return 0;
}
