// A save journal as any bytes, planted in the game directory, then recovered as a start does.
// Half the inputs are taken as they are; the other half are read as the parts of a journal
// (names, kinds, numbers, states, bytes) and written whole, check sum and all, so that the
// recovery itself runs on them. Whatever the journal says: no file outside the game directory
// changes (a link in the game directory leads to one), nothing but the player files and the
// tools' own files appear in the game directory, and a recovery that took the journal up
// leaves nothing for a second one to do.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "files.h"
#include "fuzz_directory.h"
#include "game_directory.h"
#include "game_lock.h"
#include "kept_files.h"
#include "player_file.h"
#include "save_changes.h"
#include "save_journal.h"

namespace {

namespace fs = std::filesystem;

const std::string nameList = "Ann Smith ~Ann\r\nBob Jones ~Bob\r\n";
const std::string secret = "outside the game directory\n";

std::string record(char filler) {
  return std::string(ordedit::recordSize, filler);
}

// The game directory holds the player files and a link `notes` to a file outside it.
struct Layout {
  std::string root;
  std::string game;
  std::string outside;
  Layout() {
    root = fuzz::gameDirectory();
    game = root + "game/";
    outside = root + "outside/";
    fs::create_directories(game);
    fs::create_directories(outside);
    fs::create_symlink("../outside/secret", game + "notes");
  }
};

const Layout& layout() {
  static const Layout made;
  return made;
}

void writeFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) __builtin_trap();
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) __builtin_trap();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  close(fd);
}

std::string readFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const std::string bytes = storage::readAll(fd, path, "fuzz");
  close(fd);
  return bytes;
}

std::set<std::string> namesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// Takes bytes off the front of the input, as numbers and strings.
struct Input {
  std::string_view rest;
  std::uint8_t byte() {
    if (rest.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return value;
  }
  std::uint64_t number() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | byte();
    return value;
  }
  std::string bytes(std::size_t most) {
    const std::size_t count = std::min<std::size_t>(byte() % (most + 1), rest.size());
    std::string taken(rest.substr(0, count));
    rest.remove_prefix(count);
    return taken;
  }
};

// Names a hostile journal might give, the program's own first; an absolute path into the
// directory outside the game's stands last (its place is known only at run time).
constexpr std::string_view candidateNames[] = {
    "namelist.dat", "players.dat", "notes",        "../outside/secret", "",
    "backups",      ".",           "namelist.fbl", "monsters.1",        {},
};

std::string candidateName(std::uint8_t choice) {
  const std::string_view name = candidateNames[choice % std::size(candidateNames)];
  return name.data() ? std::string(name) : layout().outside + "made-by-journal";
}

std::string structuredJournal(Input input) {
  storage::Journal journal;
  journal.direction = input.byte() % 2 ? storage::Direction::undo : storage::Direction::finish;
  const std::size_t count = 1 + input.byte() % 3;
  constexpr char kinds[] = {'W', 'A', 'R'};
  constexpr char states[] = {'0', 'I', 'D', 'u', 'x'};
  for (std::size_t i = 0; i < count; ++i) {
    storage::JournalEntry entry;
    storage::FileChange& change = entry.change;
    change.kind = static_cast<storage::ChangeKind>(kinds[input.byte() % 3]);
    change.name = candidateName(input.byte());
    change.carriesLateLines = input.byte() % 2 != 0;
    const std::uint8_t numbers = input.byte();
    change.offset = static_cast<off_t>(numbers & 1 ? input.number() >> 1 : input.byte() * 16);
    change.sizeBefore = static_cast<off_t>(numbers & 2 ? input.number() >> 1 : input.byte() * 16);
    change.before = input.bytes(300);
    change.after = input.bytes(300);
    entry.state = static_cast<storage::ChangeState>(states[input.byte() % 5]);
    journal.entries.push_back(std::move(entry));
  }
  return storage::journalText(input.byte() % 8 ? "ordedit" : "ordmon", journal);
}

bool recover(const storage::GameDirectory& game) {
  const storage::GameLock lock(game, ordedit::playerFiles);
  return !storage::recoverInterruptedSaves(lock).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Layout& place = layout();
  writeFile(place.outside + "secret", secret);
  writeFile(place.game + "namelist.dat", nameList);
  writeFile(place.game + "players.dat", record('a') + record('b'));
  const std::set<std::string> before = namesIn(place.game);

  Input input{std::string_view(reinterpret_cast<const char*>(data), size)};
  const bool structured = input.byte() % 2 != 0;
  const std::string journal = structured ? structuredJournal(input) : std::string(input.rest);
  writeFile(place.game + ".ordwick-journal.FUZZ01", journal);

  const storage::GameDirectory game(place.game);
  bool recovered = false;
  try {
    recovered = recover(game);
  } catch (const base::FatalError&) {
    // refused, by name: nothing was changed
  }
  if (recovered) {
    try {
      if (recover(game)) __builtin_trap();  // the first left work behind
    } catch (const base::FatalError&) {
      __builtin_trap();
    }
  }

  if (readFile(place.outside + "secret") != secret) __builtin_trap();
  if (namesIn(place.outside) != std::set<std::string>{"secret"}) __builtin_trap();
  if (namesIn(place.root) != std::set<std::string>{"game", "outside"}) __builtin_trap();
  for (const std::string& name : namesIn(place.game))
    if (!before.contains(name) && !test_support::isKeptToolFile(name) &&
        name != ".ordwick-journal.FUZZ01")
      __builtin_trap();
  fs::remove(place.game + ".ordwick-journal.FUZZ01");
  return 0;
}
