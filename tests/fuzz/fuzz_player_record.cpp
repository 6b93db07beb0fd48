// players.dat as any bytes, and the status string. The scans and the loader take any file
// without fault; the first record's alias, unless empty, is found as record 1; the deleted
// records are counted and stepped through as the rule over the bytes says; and the status
// string of every loaded record unpacks and packs back to itself whenever its flag positions hold
// characters the game writes there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "fuzz_directory.h"
#include "player_file.h"
#include "record_scan.h"

namespace {

// The characters each position of the status string can hold in a file the game wrote;
// nullptr where any character is kept as it is.
constexpr const char* yesFlag = " !";  // a space is yes
constexpr const char* noFlag = " +";   // a space is no
constexpr std::array<const char*, ordedit::statusStringWidth> knownCharacters{
    yesFlag, nullptr, yesFlag, noFlag,  yesFlag, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, yesFlag, noFlag,  yesFlag, noFlag,  nullptr, nullptr, nullptr, noFlag,  "|"};

bool allKnown(const std::string& status) {
  if (status.size() != ordedit::statusStringWidth) return false;
  for (std::size_t i = 0; i < status.size(); ++i)
    if (knownCharacters[i] &&
        std::string_view(knownCharacters[i]).find(status[i]) == std::string_view::npos)
      return false;
  return true;
}

// Bends arbitrary bytes into a status string of known characters.
std::string knownStatusFrom(std::string_view bytes) {
  std::string status(ordedit::statusStringWidth, ' ');
  for (std::size_t i = 0; i < status.size() && i < bytes.size(); ++i) {
    const std::string_view known = knownCharacters[i] ? knownCharacters[i] : "";
    const auto byte = static_cast<unsigned char>(bytes[i]);
    status[i] = known.empty() ? char(byte) : known[byte % known.size()];
  }
  status.back() = '|';
  return status;
}

// The numbers of the deleted records, by the rule itself: the alias without its trailing
// spaces and upper-cased (a-z only) is DELETED2, a last short piece read with zero bytes.
std::vector<long> deletedRecordsOf(std::string_view bytes) {
  std::vector<long> numbers;
  for (std::size_t at = 0; at < bytes.size(); at += ordedit::recordSize) {
    std::string alias(bytes.substr(at, ordedit::aliasWidth));
    alias.resize(ordedit::aliasWidth, '\0');
    alias.erase(alias.find_last_not_of(' ') + 1);
    for (char& ch : alias)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (alias == ordedit::deletedMarker)
      numbers.push_back(static_cast<long>(at / ordedit::recordSize + 1));
  }
  return numbers;
}

// The number of the deleted record a step from record `from` meets, or 0.
long stepFrom(const storage::GameDirectory& game, long from, ordedit::Direction direction) {
  const auto found = ordedit::nearestDeleted(game, from, direction);
  return found ? found->number : 0;
}

// The count, and steps forward round the file from the start and back from record 1.
void checkDeletedRecords(const storage::GameDirectory& game, std::string_view bytes) {
  const std::vector<long> deleted = deletedRecordsOf(bytes);
  if (ordedit::countDeletedRecords(game) != deleted.size()) __builtin_trap();
  long from = 0;
  for (std::size_t step = 0; step <= deleted.size() && step < 8; ++step) {
    from = stepFrom(game, from, ordedit::Direction::forward);
    if (from != (deleted.empty() ? 0 : deleted[step % deleted.size()])) __builtin_trap();
  }
  if (stepFrom(game, 1, ordedit::Direction::backward) != (deleted.empty() ? 0 : deleted.back()))
    __builtin_trap();
}

void checkStatusRoundTrip(const std::string& status) {
  const std::string packed = ordedit::packStatusString(ordedit::unpackStatusString(status));
  if (packed.size() != ordedit::statusStringWidth) __builtin_trap();
  if (allKnown(status) && packed != status) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkStatusRoundTrip(std::string(bytes.substr(0, ordedit::statusStringWidth)));
  checkStatusRoundTrip(knownStatusFrom(bytes));

  fuzz::writeGameFile("players.dat", bytes);
  const storage::GameDirectory game(fuzz::gameDirectory());
  try {
    checkDeletedRecords(game, bytes);
    if (size > 0) {
      // A record cut short by the end of the file reads as zero bytes from there on.
      std::string alias(bytes.substr(0, ordedit::aliasWidth));
      alias.resize(ordedit::aliasWidth, '\0');
      alias.erase(alias.find_last_not_of(' ') + 1);
      // An empty alias names no player.
      const auto found = ordedit::findRecord(game, alias);
      if (found.has_value() != !alias.empty() || (found && found->number != 1)) __builtin_trap();
    }
    ordedit::forEachRecord(game, [](const ordedit::ScannedRecord& record) {
      if (record.number <= 8)
        checkStatusRoundTrip(ordedit::playerFromRecord(record.held).statusString);
    });
  } catch (const base::FatalError&) {
    __builtin_trap();  // the file is there and readable: nothing may fail
  }
  return 0;
}
