// The start's backups and its generation take one copy of the data: the generation shares the
// fresh backup's bytes, and nothing it holds changes when a later start writes its backups.
#include "start_backups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "backup_generations.h"
#include "game_directory.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 2> files{"namelist.dat", "players.dat"};
constexpr storage::ProgramFiles program{"ordedit", files};
constexpr std::array<storage::BackupCopy, 2> copies{{
    {"namelist.dat", "namelist.fbl"},
    {"players.dat", "players.fbl"},
}};

ino_t inodeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

struct Case {
  const char* label;
  mode_t gameMode;
  bool shares;  // the generation's files are second names of the backups
};

TEST(StartBackups, AGenerationSharesTheFreshBackupsBytesAndKeepsThemThroughTheNextStart) {
  for (const Case& c : {Case{"a plain directory", 0755, true},
                        Case{"a sticky directory copies instead", 01777, false}}) {
    SCOPED_TRACE(c.label);
    test_support::GameDirectory dir;
    fs::permissions(dir.game(), static_cast<fs::perms>(c.gameMode));
    dir.write("namelist.dat", "Ann ~Ann\r\n");
    dir.write("players.dat", std::string(240, 'a'));
    const storage::GameDirectory game(dir.prefix());

    ASSERT_TRUE(storage::backUpAtStart(game, program, copies, {}).lines.empty());
    const auto first = storage::listGenerations(game, program);
    ASSERT_EQ(first.size(), 1u);
    const fs::path kept = dir.game() / "backups" / first[0].name;
    for (const auto& copy : copies)
      EXPECT_EQ(inodeOf(kept / copy.data) == inodeOf(dir.game() / copy.backup), c.shares)
          << copy.data;

    // The next start after a change writes new backups; the kept generation is as it was.
    dir.write("namelist.dat", "Ann ~Annie\r\n");
    dir.write("players.dat", std::string(240, 'b'));
    ASSERT_TRUE(storage::backUpAtStart(game, program, copies, {}).lines.empty());
    EXPECT_EQ(dir.read("backups/" + first[0].name + "/namelist.dat"), "Ann ~Ann\r\n");
    EXPECT_EQ(dir.read("backups/" + first[0].name + "/players.dat"), std::string(240, 'a'));
    EXPECT_EQ(dir.read("namelist.fbl"), "Ann ~Annie\r\n");
    EXPECT_EQ(storage::listGenerations(game, program).size(), 2u);

    // A start with nothing changed keeps no new generation and writes nothing into the kept ones.
    ASSERT_TRUE(storage::backUpAtStart(game, program, copies, {}).lines.empty());
    EXPECT_EQ(storage::listGenerations(game, program).size(), 2u);
    EXPECT_EQ(dir.read("backups/" + first[0].name + "/players.dat"), std::string(240, 'a'));
  }
}

}  // namespace
