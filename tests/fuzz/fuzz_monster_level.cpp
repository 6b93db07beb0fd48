// monsters.1 as any bytes: it loads, or stops with a file error, and never holds more names
// than the list has room for or fewer than none.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files.h"
#include "fuzz_directory.h"
#include "level_file.h"
#include "ordmon_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeGameFile("monsters.1", std::string_view(reinterpret_cast<const char*>(data), size));
  ordmon::OrdmonState state;
  state.game = storage::GameDirectory(fuzz::gameDirectory());
  try {
    ordmon::loadMonsterLevel(state, 1);
  } catch (const base::FatalError&) {
    if (state.monsters.monsterCount != 0 || !state.levelFileName.empty()) __builtin_trap();
    return 0;
  }
  const int count = state.monsters.monsterCount;
  if (count < 0 || count > ordmon::maxMonsters) __builtin_trap();
  if (state.levelFileName != "monsters.1") __builtin_trap();
  return 0;
}
