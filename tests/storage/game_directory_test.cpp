// The game directory's naming: its text is put in front of every file's name, so that the part
// after its last separator starts the name of the data files and of the tools' own files (the
// lock, the journal, backups/) alike; and a directory that is not there is reported on the
// file named, as a failed open of that file would be.
#include "game_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "backup_generations.h"
#include "fatal_error.h"
#include "game_lock.h"
#include "player_file.h"
#include "save_changes.h"
#include "save_journal.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

std::string record(char filler) {
  return std::string(ordedit::recordSize, filler);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below the current directory, as paths relative to it.
std::set<std::string> everything() {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator("."))
    names.insert(fs::relative(entry.path(), ".").string());
  return names;
}

struct NamingCase {
  std::string text;
  std::string prefix;                  // what entry() puts in front of a name
  std::string directory;               // where the files are, relative to the current directory
  std::vector<std::string> made = {};  // directories made first
};

// A save of both player files under the game `text`, with the start's generation first: every
// file it makes or changes is where the text says.
void checkNaming(const NamingCase& row) {
  const test_support::GameDirectory dir;  // the current directory while it lives
  for (const std::string& made : row.made) fs::create_directories(made);
  const storage::GameDirectory game(row.text);
  EXPECT_EQ(game.path("namelist.dat"), row.text + "namelist.dat");
  EXPECT_EQ(game.entry("namelist.dat"), row.prefix + "namelist.dat");
  const fs::path in = row.directory;
  const auto at = [&](const std::string& name) { return (in / (row.prefix + name)).string(); };
  writeFile(at("namelist.dat"), "Ann Smith ~Ann\r\n");
  writeFile(at("players.dat"), record('a'));
  // A broken journal of the game that shares the directory under the other file-name start:
  // not this game's, so left alone.
  const fs::path othersJournal =
      in / ((row.prefix.empty() ? "ord" : "") + std::string(".ordwick-journal.abc123"));
  writeFile(othersJournal, "not a journal");
  const std::set<std::string> before = everything();

  {
    storage::JournalEntry player;
    player.change.kind = storage::ChangeKind::region;
    player.change.name = "players.dat";
    player.change.after = record('c');
    storage::Journal journal = storage::writeJournal(game, ordedit::playerFiles, {player});
    const std::string suffix = journal.shown.substr(journal.shown.size() - 6);
    EXPECT_EQ(journal.shown, game.path(".ordwick-journal.") + suffix);
    EXPECT_TRUE(fs::is_regular_file(at(".ordwick-journal." + suffix))) << journal.shown;
    storage::removeJournal(journal);
  }
  {
    const storage::LockedGame locked = storage::lockForSaving(game, ordedit::playerFiles);
    const storage::GameLock& lock = locked.lock;
    storage::makeGeneration(lock, storage::GenerationKind::start, {});
    storage::FileChange player = storage::regionChange(game, "players.dat", 0, 240, "test");
    player.after = record('b');
    storage::saveChanges(
        lock,
        {storage::wholeFileChange(game, "namelist.dat", "Ann Smith ~Annie\r\n", "test"), player},
        "test");
  }

  EXPECT_EQ(readFile(at("namelist.dat")), "Ann Smith ~Annie\r\n");
  EXPECT_EQ(readFile(at("players.dat")), record('b'));
  EXPECT_EQ(readFile(othersJournal), "not a journal");
  const std::vector<storage::Generation> generations =
      storage::listGenerations(game, ordedit::playerFiles);
  ASSERT_EQ(generations.size(), 1u);
  const std::string generation = at("backups") + "/" + generations.front().name;
  EXPECT_EQ(readFile(generation + "/namelist.dat"), "Ann Smith ~Ann\r\n");
  std::set<std::string> made;
  for (const std::string& name : everything())
    if (!before.contains(name)) made.insert(name);
  const auto normal = [](const std::string& path) { return fs::path(path).lexically_normal(); };
  std::set<std::string> expected;
  for (const std::string& path :
       {at(".ordwick-lock"), at("backups"), generation, generation + "/namelist.dat",
        generation + "/players.dat", generation + "/.ordedit-manifest"})
    expected.insert(normal(path).string());
  EXPECT_EQ(made, expected);
}

TEST(GameDirectoryNamingTest, TheTextStartsEveryFileNameOfTheDataAndOfTheTools) {
  const NamingCase cases[] = {
      {"game/", "", "game"},
      {"game/ord", "ord", "game"},
      {"ord", "ord", "."},
      {"", "", "."},
      {"a/b/../game/", "", "a/game", {"a/b", "a/game"}},
  };
  for (const NamingCase& row : cases) {
    SCOPED_TRACE("the game \"" + row.text + "\"");
    try {
      checkNaming(row);
    } catch (const base::FatalError& error) {
      ADD_FAILURE() << error.what() << " at " << error.where;
    }
  }
}

// Probed only: nothing is written there.
TEST(GameDirectoryNamingTest, TheRootDirectoryNamesItsFilesAfterItsOneSlash) {
  const storage::GameDirectory game("/");
  EXPECT_TRUE(game.opened());
  EXPECT_EQ(game.path("namelist.dat"), "/namelist.dat");
  EXPECT_EQ(game.entry("namelist.dat"), "namelist.dat");
  const storage::FilePlace place = storage::locateOwnFile(game, ".ordwick-lock", "test");
  EXPECT_EQ(place.name, ".ordwick-lock");
  EXPECT_EQ(place.shown, "/.ordwick-lock");
  struct stat held {};
  struct stat root {};
  ASSERT_EQ(fstat(place.directory.get(), &held), 0);
  ASSERT_EQ(stat("/", &root), 0);
  EXPECT_EQ(held.st_ino, root.st_ino);
  EXPECT_EQ(held.st_dev, root.st_dev);
}

TEST(GameDirectoryNamingTest, AMissingDirectoryIsReportedOnTheFileNamed) {
  const test_support::GameDirectory dir;
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"missing/", "Path not found"},
      {"missing/ord", "Path not found"},
      {"game/", "File not found"},  // there, without the file
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    const storage::GameDirectory game(row.text);
    try {
      storage::readDataFile(game, "namelist.dat", "loadNameList");
      ADD_FAILURE() << "read";
    } catch (const base::FatalError& error) {
      EXPECT_EQ(std::string(error.what()), row.message);
      EXPECT_EQ(error.where, "loadNameList(" + row.text + "namelist.dat)");
    }
  }
}

}  // namespace
