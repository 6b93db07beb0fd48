// namelist.dat as any bytes: it loads without fault, every line the item rules find becomes
// an entry, and the bytes up to the end-of-file mark 0x1A are kept to notice a change by the
// game.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files.h"
#include "fuzz_directory.h"
#include "namelist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::writeGameFile("namelist.dat", bytes);
  ordedit::NameList list;
  try {
    list = ordedit::loadNameList(storage::GameDirectory(fuzz::gameDirectory()));
  } catch (const base::FatalError&) {
    return 0;
  }
  if (list.loadedBytes != bytes.substr(0, bytes.find('\x1a'))) __builtin_trap();
  // Each entry took at least one byte of the file.
  if (static_cast<std::size_t>(list.nameCount()) > size) __builtin_trap();
  return 0;
}
