// monsters.1 as any bytes: it loads, or stops with a file error, and never holds more names
// than the list has room for or fewer than none; the check reports it without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files.h"
#include "fuzz_directory.h"
#include "level_file.h"
#include "monster_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::writeGameFile("monsters.1", bytes);
  const storage::GameDirectory game(fuzz::gameDirectory());
  {
    cli::ReportOutput output("/dev/null");
    cli::FindingReport report(output, size % 2 == 0, ordmon::monsterFindingKinds);
    ordmon::checkLevelFiles(game, report);
    report.finish("");
  }
  ordmon::LoadedLevel loaded;
  try {
    loaded = ordmon::loadLevel(game, 1);
  } catch (const base::FatalError&) {
    return 0;
  }
  const int count = loaded.names.monsterCount;
  if (count < 0 || count > ordmon::maxMonsters) __builtin_trap();
  if (loaded.level != 1 || loaded.bytes != bytes) __builtin_trap();
  return 0;
}
