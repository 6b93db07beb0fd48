// A game directory whose name holds shell syntax: both programs make exact backups there at
// start and run nothing that the name spells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ordedit.h"
#include "ordmon.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

// Each part would make a file named PWNED... if a shell ever saw the name.
const std::string hostileName =
    "game dir; touch PWNED1 && $(touch PWNED2) `touch PWNED3` 'q' \"dq\" | touch PWNED4 &";

// A missing or unreadable file reads as an empty string, so comparing it with the expected bytes
// also fails when no backup was made.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps each \r\n as written. The temporary stream closes at the end of the statement,
// so the bytes are in the file before a program starts.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Only names that begin with PWNED count, so the game directory, which has PWNED further along in
// its name, does not match.
bool anythingRan(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename().string().starts_with("PWNED")) return true;
  // The touch commands give bare names, so a shell would create the files in its working
  // directory, which may lie outside root.
  for (const auto& entry : fs::directory_iterator(fs::current_path()))
    if (entry.path().filename().string().starts_with("PWNED")) return true;
  return false;
}

TEST(ShellNamesTest, BackupsInADirectoryNamedWithShellSyntaxAreExactAndRunNothing) {
  test_support::GameDirectory dir;
  const fs::path game = dir.root() / hostileName;
  fs::create_directory(game);
  writeFile(dir.root() / "info.dat", game.string() + "/\r\n");
  const std::string nameList = "Alice Smith ~Alice\r\n";
  const std::string players(480, 'p');
  writeFile(game / "namelist.dat", nameList);
  writeFile(game / "players.dat", players);
  for (int level = 1; level <= 12; ++level)
    writeFile(game / ("monsters." + std::to_string(level)),
              " 1 \r\nMonster" + std::to_string(level) + "\r\n");

  test_support::runSession(ordedit::runOrdedit, test_support::line("") + test_support::line("0"));
  EXPECT_EQ(readFile(game / "namelist.fbl"), nameList);
  EXPECT_EQ(readFile(game / "players.fbl"), players);

  test_support::runSession(ordmon::runOrdmon, {" ", "q"});
  // Each file holds its own level number, so monsters.3a must contain Monster3 and a copy taken
  // from another level fails.
  for (int level = 1; level <= 12; ++level)
    EXPECT_EQ(readFile(game / ("monsters." + std::to_string(level) + "a")),
              " 1 \r\nMonster" + std::to_string(level) + "\r\n")
        << level;
  // Checked after both sessions, so one look covers both programs.
  EXPECT_FALSE(anythingRan(dir.root()));
}

}  // namespace
