// namelist.dat as any bytes: it loads without fault, every line the item rules find becomes
// an entry, and the bytes up to the end-of-file mark 0x1A are kept to notice a change by the
// game. The check, which ties each entry to the lines it was read from, reports it without
// fault beside a small players.dat.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files.h"
#include "fuzz_directory.h"
#include "namelist.h"
#include "player_check.h"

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

  // Two players, a blank record between them: the first of them named by the fuzzed list's
  // first alias, so that lines and records meet.
  std::string records(3 * 240, ' ');
  const std::string alias = list.entries.empty() ? "A" : list.entries.front().alias;
  records.replace(0, std::min<std::size_t>(alias.size(), 15), alias.substr(0, 15));
  records.replace(480, 1, "B");
  fuzz::writeGameFile("players.dat", records);
  cli::ReportOutput output("/dev/null");
  cli::FindingReport report(output, size % 2 == 0, ordedit::playerFindingKinds);
  ordedit::checkPlayerFiles(storage::GameDirectory(fuzz::gameDirectory()), report);
  report.finish("");
  return 0;
}
