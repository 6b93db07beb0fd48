// A generation's manifest as any bytes, planted in a generation of ordedit's: it is read only as
// written (what it reads as, written again, is the same bytes), names a kind a run makes and
// only the program's own files; listing the generation never fails on it, and shows the kind it
// reads as, or unknown.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "backup_generations.h"
#include "fuzz_directory.h"
#include "generation_manifest.h"
#include "player_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const storage::ProgramFiles& program = ordedit::playerFiles;
  const auto manifest = storage::parseManifest(bytes, program);
  if (manifest) {
    if (storage::manifestBytes(program, *manifest) != bytes) __builtin_trap();
    if (manifest->kind == storage::GenerationKind::unknown) __builtin_trap();
    for (const std::string& file : manifest->files)
      if (!program.holds(file)) __builtin_trap();
  }
  static const std::string generation = "backups/2001-01-01T00-00-00/";
  std::filesystem::create_directories(fuzz::gameDirectory() + generation);
  fuzz::writeGameFile(generation + "namelist.dat", "Ann ~Annie\r\n");
  fuzz::writeGameFile(generation + storage::manifestName(program), bytes);
  const auto listed =
      storage::listGenerations(storage::GameDirectory(fuzz::gameDirectory()), program);
  if (listed.size() != 1) __builtin_trap();
  const auto kind = manifest ? manifest->kind : storage::GenerationKind::unknown;
  if (listed[0].kind != kind) __builtin_trap();
  return 0;
}
