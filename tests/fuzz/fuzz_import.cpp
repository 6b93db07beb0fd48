// An import's input as any bytes: the first byte picks the program (bit 0), JSON lines (bit 1)
// and spreadsheet cells (bit 2); the rest is the input, planned against a small game as import
// plans it. The plan never fails on the input (every fault of its shape is a refusal), a plan
// with refusals changes nothing, and CSV that the reader takes whole reads back the same after
// it is written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_reader.h"
#include "fatal_error.h"
#include "fuzz_directory.h"
#include "monster_import.h"
#include "player_import.h"
#include "utf8_csv.h"

namespace {

// Two players and a level of two monsters, the other levels of one.
void writeGame() {
  std::string record(240, ' ');
  fuzz::writeGameFile("namelist.dat", "Ann ~Annie\r\n");
  fuzz::writeGameFile("players.dat", record.replace(0, 5, "Annie"));
  fuzz::writeGameFile("monsters.1", " 2 \r\nRat\r\nBat\r\n");
  for (int level = 2; level <= 12; ++level)
    fuzz::writeGameFile("monsters." + std::to_string(level), " 1 \r\nImp\r\n");
}

// Rows the reader took whole, written again by an independent writer, read back the same.
void checkCsvRoundTrip(std::string_view input) {
  text::CsvReader reader(input);
  std::vector<std::vector<std::string>> rows;
  for (std::vector<std::string> fields; reader.next(fields);) rows.push_back(fields);
  if (!reader.error().empty()) return;
  std::string again;
  for (const auto& row : rows) test_support::addCsvRow(again, row);
  text::CsvReader second(again);
  std::size_t index = 0;
  for (std::vector<std::string> fields; second.next(fields); ++index)
    if (index >= rows.size() || fields != rows[index]) __builtin_trap();
  if (index != rows.size() || !second.error().empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const bool written = (writeGame(), true);
  (void)written;
  const std::uint8_t form = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  cli::CommandLineChoice choice;
  choice.json = (form & 2) != 0;
  choice.spreadsheet = (form & 4) != 0;
  const storage::GameDirectory game(fuzz::gameDirectory());
  try {
    if ((form & 1) == 0) {
      const ordedit::ImportPlan plan = ordedit::planImport(game, input, choice);
      if (plan.records != 1) __builtin_trap();
    } else {
      const ordmon::MonsterImportPlan plan = ordmon::planImport(game, input, choice);
      (void)plan;
    }
  } catch (const base::FatalError&) {
    __builtin_trap();  // the files are whole: a fault of the input is a refusal, never a stop
  }
  if (!choice.json) checkCsvRoundTrip(input);
  return 0;
}
