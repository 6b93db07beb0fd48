// The key decoder over arbitrary bytes, as UTF-8 and by the locale: every key text is one byte
// other than NUL, or NUL and a scan code; what is left over begins a sequence and is never more
// than came; with nothing following every byte is used; and bytes that arrive in two pieces
// give the same keys as when they come at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "key_decoder.h"

namespace {

bool isKeyText(const std::string& key) {
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0' && key[1] != '\0';
}

void check(std::string_view bytes, std::size_t split, console::TypedEncoding encoding) {
  const auto whole = console::decodeKeys(bytes, encoding, false);
  if (whole.used > bytes.size()) __builtin_trap();
  for (const std::string& key : whole.keys)
    if (!isKeyText(key)) __builtin_trap();
  if (whole.used < bytes.size() && bytes[whole.used] != '\x1b' &&
      static_cast<std::uint8_t>(bytes[whole.used]) < 0x80)
    __builtin_trap();

  const auto finished = console::decodeKeys(bytes, encoding, true);
  if (finished.used != bytes.size()) __builtin_trap();
  for (const std::string& key : finished.keys)
    if (!isKeyText(key)) __builtin_trap();
  // The keys before the unfinished end are the same; the end adds to them.
  if (finished.keys.size() < whole.keys.size()) __builtin_trap();
  for (std::size_t i = 0; i < whole.keys.size(); ++i)
    if (finished.keys[i] != whole.keys[i]) __builtin_trap();

  const auto first = console::decodeKeys(bytes.substr(0, split), encoding, false);
  const std::string rest =
      std::string(bytes.substr(first.used, split - first.used)) + std::string(bytes.substr(split));
  const auto second = console::decodeKeys(rest, encoding, false);
  if (first.keys.size() + second.keys.size() != whole.keys.size()) __builtin_trap();
  for (std::size_t i = 0; i < whole.keys.size(); ++i) {
    const std::string& key =
        i < first.keys.size() ? first.keys[i] : second.keys[i - first.keys.size()];
    if (key != whole.keys[i]) __builtin_trap();
  }
  if (first.used + second.used != whole.used) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the rest is split in two reads.
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  check(bytes, split, console::TypedEncoding::utf8);
  check(bytes, split, console::TypedEncoding::locale);
  return 0;
}
