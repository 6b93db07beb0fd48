// Whole-file replacement, appending, the copy command and the messages for file errors.
#include "files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "command.h"
#include "console.h"
#include "game_directory.h"
#include "game_lock.h"
#include "kept_files.h"
#include "save_changes.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

using test_support::row;

// The files the saves of these tests may name.
constexpr std::array<std::string_view, 4> fileNames{"data.dat", "link.dat", "fresh.dat",
                                                    "list.dat"};
constexpr storage::ProgramFiles testFiles{"filestest", fileNames};

// A data file given a whole new content, saved alone.
void replaceFile(const storage::GameDirectory& game, const std::string& name,
                 const std::string& bytes, const std::string& where) {
  // The lock lasts for this one save and is released on return, so a test can call this several
  // times in a row.
  const storage::GameLock lock(game, testFiles);
  storage::saveChanges(lock, {storage::wholeFileChange(game, name, bytes, where)}, where);
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  // Keeps the permission, set-ID and sticky bits and drops the file type. stat follows a link, so
  // a link gives the mode of its target.
  return info.st_mode & 07777;
}

class FilesTest : public ::testing::Test {
 protected:
  // The console is shared by the whole process, so each test starts from a reset one.
  void SetUp() override { console::resetConsole(); }
  test_support::GameDirectory dir;
  storage::GameDirectory game{dir.prefix()};
  // Joined without a separator: the prefix has to end in one already.
  std::string path(const std::string& name) const { return dir.prefix() + name; }
};

TEST_F(FilesTest, ReplaceKeepsModeFollowsLinksAndLeavesNoTemporary) {
  dir.write("data.dat", "old");
  chmod(path("data.dat").c_str(), 0640);
  replaceFile(game, "data.dat", "new content", "test");
  EXPECT_EQ(dir.read("data.dat"), "new content");
  EXPECT_EQ(modeOf(path("data.dat")), 0640u);

  fs::create_symlink("data.dat", dir.game() / "link.dat");
  replaceFile(game, "link.dat", "through the link", "test");
  // Renaming a new file over the link would turn it into a plain file and leave data.dat with its
  // old bytes, so the link has to be resolved first.
  EXPECT_TRUE(fs::is_symlink(dir.game() / "link.dat"));
  EXPECT_EQ(dir.read("data.dat"), "through the link");

  replaceFile(game, "fresh.dat", "", "test");
  EXPECT_EQ(dir.read("fresh.dat"), "");
  for (const auto& entry : fs::directory_iterator(dir.game())) {
    if (test_support::isKeptToolFile(entry.path().filename().string())) continue;  // they stay
    // Temporaries have names that start with a dot, so any such name left over, apart from the
    // kept files, is one that was not cleared away.
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

TEST_F(FilesTest, AFailedReplaceLeavesTheOldFile) {
  dir.write("data.dat", "old");
  fs::create_directory(dir.game() / "sub");
  try {
    replaceFile(game, "missing/data.dat", "x", "test");
    FAIL() << "no error";
  } catch (const base::FatalError& error) {
    EXPECT_STREQ(error.what(), "Path not found");
    EXPECT_EQ(error.where, "test(" + path("missing/data.dat") + ")");  // names the file
  }
  // A directory stands at this name, and it must be refused rather than replaced.
  EXPECT_THROW(replaceFile(game, "sub", "x", "test"), base::FatalError);
  EXPECT_EQ(dir.read("data.dat"), "old");
}

TEST_F(FilesTest, StrayTemporariesAreRemovedAndNothingElse) {
  dir.write("namelist.dat", "keep");
  dir.write(".namelist.dat.Ab12Cd", "stray");
  dir.write(".namelist.dat.toolong1", "not ours");
  // A temporary is the file's name between dots with six characters behind it. "Ab12Cd" fits;
  // "toolong1" has eight and stays.
  storage::removeStrayTemporaries(game, "namelist.dat", storage::FileRole::data);
  EXPECT_FALSE(dir.exists(".namelist.dat.Ab12Cd"));
  EXPECT_TRUE(dir.exists(".namelist.dat.toolong1"));
  EXPECT_EQ(dir.read("namelist.dat"), "keep");
}

TEST_F(FilesTest, AppendAddsAtTheEndAndCreatesAMissingFile) {
  const storage::GameLock lock(game, testFiles);
  // Each change is built only after the save before it, so the second one starts from a file that
  // already holds "a". The first finds no file and creates it.
  for (const std::string line : {"a\r\n", "b\r\n"})
    storage::saveChanges(lock, {storage::appendChange(game, "list.dat", line, "test")}, "test");
  EXPECT_EQ(dir.read("list.dat"), "a\r\nb\r\n");
}

TEST_F(FilesTest, MessagesForErrors) {
  struct Case {
    int error;
    const char* message;
  };
  for (const Case& c :
       {Case{ENOSPC, "Disk full"}, Case{EDQUOT, "Disk full"}, Case{EFBIG, "Disk full"},
        Case{EACCES, "Permission denied"}, Case{EROFS, "Permission denied"},
        Case{EISDIR, "Path/File access error"}, Case{EMFILE, "Too many files"},
        Case{ENAMETOOLONG, "Bad file name"}, Case{ENOTDIR, "Path not found"}})
    EXPECT_EQ(base::messageForErrno(c.error, path("x")), c.message) << c.error;
  // The same error number gives two messages, depending on the path: here the directory exists and
  // only the file is missing, while below "nowhere" itself is missing.
  EXPECT_EQ(base::messageForErrno(ENOENT, path("x")), "File not found");
  EXPECT_EQ(base::messageForErrno(ENOENT, path("nowhere/x")), "Path not found");
}

TEST_F(FilesTest, CopyIsExactAndReplacesAnEarlierCopy) {
  std::string bytes;
  // 7 and 256 have no common factor, so every 256 bytes in a row hold each byte value once, zero
  // and the line ends included.
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7));
  dir.write("players.dat", bytes);
  dir.write("players.fbl", "an older backup");
  EXPECT_EQ(
      storage::runCommand(game, "copy " + path("players.dat") + " " + path("players.fbl")).problem,
      std::nullopt);  // a good copy says nothing
  EXPECT_EQ(dir.read("players.fbl"), bytes);
}

TEST_F(FilesTest, CopyNamesMayHoldSpacesAndShellSyntax) {
  // A shell would run the touch and leave a file x, and splitting the command at its spaces would
  // cut this name apart. Neither may happen.
  const fs::path odd = dir.game() / "a b;$(touch x) `q` 'c\"";
  fs::create_directory(odd);
  const std::string prefix = odd.string() + "/";
  std::ofstream(odd / "namelist.dat", std::ios::binary) << "X ~Y\r\n";
  storage::runCommand(storage::GameDirectory(prefix),
                      "copy " + prefix + "namelist.dat " + prefix + "namelist.fbl");
  EXPECT_TRUE(fs::exists(odd / "namelist.fbl"));
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_FALSE(fs::exists(dir.game() / "x"));
}

TEST_F(FilesTest, AFailedCopyIsReportedAndTheProgramGoesOn) {
  // A relative prefix keeps the messages the same on every run, so they can be compared whole.
  const storage::GameDirectory relative("game/");
  // No namelist.dat was written, so the copy fails. The failure comes back as text instead of an
  // exception, which lets the caller go on.
  EXPECT_EQ(storage::runCommand(relative, "copy game/namelist.dat game/namelist.fbl").problem,
            "Cannot copy game/namelist.dat to game/namelist.fbl: File not found");
  EXPECT_FALSE(dir.exists("namelist.fbl"));
  EXPECT_EQ(storage::runCommand(relative, "del everything").problem, "Cannot run: del everything");
  // The source is missing here too, yet the answer is "Cannot run" and not "Cannot copy": the
  // command is refused for its target before any copy is tried.
  EXPECT_EQ(storage::runCommand(relative, "copy game/namelist.dat /tmp/namelist.fbl").problem,
            "Cannot run: copy game/namelist.dat /tmp/namelist.fbl");  // outside the game
}

}  // namespace
