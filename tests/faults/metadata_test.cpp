// What a whole-file rewrite keeps of the file it replaces: the permission bits, the owner and
// the group, and a symbolic link, which stays a link while its target gets the new content.
// A missing file is made with the bits the umask allows. Each kind of file is rewritten by
// each whole-file writer: a whole-file change saved alone, the edit screen's rename (the name
// list with its record) and the level save.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "command.h"
#include "console.h"
#include "files.h"
#include "game_directory.h"
#include "game_lock.h"
#include "history.h"
#include "kept_files.h"
#include "level_file.h"
#include "namelist.h"
#include "player_file.h"
#include "player_records.h"
#include "record_visit.h"
#include "save_changes.h"
#include "save_journal.h"
#include "save_player.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { regular, otherOwner, link, danglingLink, missing };

struct FileCase {
  const char* label;
  Kind kind;
  mode_t mode;  // of the file (of the link's target for a link)
};

constexpr std::array<FileCase, 7> fileCases{{
    {"regular 0644", Kind::regular, 0644},
    {"regular 0600", Kind::regular, 0600},
    {"regular 0664", Kind::regular, 0664},
    {"owned by nobody:nogroup 0640", Kind::otherOwner, 0640},
    {"symbolic link to a 0604 file", Kind::link, 0604},
    {"symbolic link to nothing", Kind::danglingLink, 0},
    {"missing", Kind::missing, 0},
}};

constexpr std::array<std::string_view, 1> dataFileNames{"data.dat"};
constexpr storage::ProgramFiles dataFiles{"metadatatest", dataFileNames};

struct Writer {
  const char* label;
  const char* fileName;
  void (*rewrite)(const test_support::GameDirectory& dir);
  const char* oldContent;
  const char* newContent;
  // The rewrite loads the file first, as the program does before it saves: there must be one.
  bool loadsFirst = false;
  void (*prepare)(const test_support::GameDirectory& dir) = nullptr;  // the files beside it
};

// The tools' lock stays in the game directory; any other hidden file is a temporary or journal.
bool isLeftOver(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.front() == '.' && !test_support::isKeptToolFile(name);
}

constexpr std::array<Writer, 3> writers{{
    {"saveChanges", "data.dat",
     [](const test_support::GameDirectory& dir) {
       const storage::GameDirectory game(dir.prefix());
       const storage::GameLock lock(game, dataFiles);
       storage::saveChanges(
           lock, {storage::wholeFileChange(game, "data.dat", "new content\r\n", "test")}, "test");
     },
     "old content\r\n", "new content\r\n"},
    {"the edit screen's rename", "namelist.dat",
     [](const test_support::GameDirectory& dir) {
       const storage::GameDirectory game(dir.prefix());
       ordedit::NameList list = ordedit::loadNameList(game);
       ordedit::RecordVisit visit = ordedit::visitOf(ordedit::findRecord(game, "Ann").value());
       visit.edited.alias = "Annie";
       visit.aliasChanged = true;
       ordedit::saveActivePlayer(game, list, 1, visit, storage::historyRunNow("ordedit", "screen"));
     },
     "Ann Smith ~Ann\r\n", "Ann Smith ~Annie\r\n", true,
     [](const test_support::GameDirectory& dir) {
       test_support::PlayerFields ann;
       ann.alias = "Ann";
       dir.write("players.dat", test_support::playerRecordBytes(ann));
       fs::permissions(dir.game() / "players.dat", fs::perms::all & ~fs::perms::owner_exec &
                                                       ~fs::perms::group_exec &
                                                       ~fs::perms::others_exec);
     }},
    {"saveLevel", "monsters.3",
     [](const test_support::GameDirectory& dir) {
       const storage::GameDirectory game(dir.prefix());
       const ordmon::LoadedLevel loaded = ordmon::loadLevel(game, 3);
       ordmon::MonsterList list = loaded.names;
       list.names[0] = "Bat";
       const ordmon::LevelSave saved =
           ordmon::saveLevel(game, loaded, list, storage::historyRunNow("ordmon", "screen"));
       if (saved.failure) throw *saved.failure;
     },
     " 1 \r\nRat\r\n", " 1 \r\nBat\r\n", true},
}};

struct Owner {
  uid_t user;
  gid_t group;
};

Owner nobody() {
  const passwd* user = getpwnam("nobody");
  const group* group = getgrnam("nogroup");
  return {user ? user->pw_uid : 65534, group ? group->gr_gid : 65534};
}

struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

mode_t umaskNow() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST(MetadataTest, ARewriteKeepsModeOwnerGroupAndLinks) {
  int checked = 0;
  int cases = 0;
  for (const Writer& writer : writers) {
    for (const FileCase& file : fileCases) {
      SCOPED_TRACE(std::string(writer.label) + " over a file " + file.label);
      if (file.kind == Kind::otherOwner && geteuid() != 0) {
        std::cout << "[ metadata ] skipped (not root): " << file.label << "\n";
        continue;
      }
      const bool exists = file.kind != Kind::missing && file.kind != Kind::danglingLink;
      if (writer.loadsFirst && !exists) continue;  // nothing to load, so nothing to save
      ++cases;
      test_support::GameDirectory dir;
      if (writer.prepare) writer.prepare(dir);
      const fs::path named = dir.game() / writer.fileName;
      const fs::path target = dir.game() / "elsewhere" / "real.dat";
      const bool isLink = file.kind == Kind::link || file.kind == Kind::danglingLink;
      const fs::path written = isLink ? target : named;
      if (isLink) {
        fs::create_directory(dir.game() / "elsewhere");
        fs::create_symlink(fs::path("elsewhere") / "real.dat", named);
      }
      if (exists) {
        std::ofstream(written, std::ios::binary) << writer.oldContent;
        ASSERT_EQ(chmod(written.c_str(), file.mode), 0);
      }
      if (file.kind == Kind::otherOwner) {
        ASSERT_EQ(chown(written.c_str(), nobody().user, nobody().group), 0);
      }
      // A file made new belongs to the writer, in the group the directory gives new files.
      const struct stat before = statOf(exists ? written : dir.game());

      writer.rewrite(dir);

      const struct stat after = statOf(written);
      const bool contentOk = dir.read(writer.fileName) == writer.newContent;
      const bool linkOk = fs::is_symlink(named) == isLink;
      const bool modeOk = (after.st_mode & 07777) == (exists ? file.mode : 0666 & ~umaskNow());
      const bool ownerOk = after.st_uid == (exists ? before.st_uid : geteuid()) &&
                           after.st_gid == before.st_gid &&
                           (file.kind != Kind::otherOwner || after.st_uid == nobody().user);
      bool noTemporary = true;
      for (const auto& entry : fs::recursive_directory_iterator(dir.game()))
        noTemporary = noTemporary && !isLeftOver(entry.path());
      EXPECT_TRUE(contentOk);
      EXPECT_TRUE(linkOk);
      EXPECT_TRUE(modeOk) << std::oct << (after.st_mode & 07777);
      EXPECT_TRUE(ownerOk) << after.st_uid << ":" << after.st_gid;
      EXPECT_TRUE(noTemporary);
      if (contentOk && linkOk && modeOk && ownerOk && noTemporary) ++checked;
    }
  }
  std::cout << "[ metadata ] " << checked << " of " << cases << " file kinds kept as they were\n";
}

// Another operator of a directory shared through a group, and the files a replacement could
// not keep: such a file is written in place (owner, group, mode and inode stay), a
// write-protected one is refused before anything is written.
constexpr uid_t fileOwner = 4001;
constexpr uid_t otherOperator = 4002;
constexpr gid_t operators = 4000;

enum class Outcome { inPlace, replaced, refused };

struct SharedCase {
  const char* label;
  mode_t directoryMode;
  uid_t owner;  // of the file; the directory belongs to fileOwner
  mode_t fileMode;
  bool secondLink;  // the file has another name beside it
  bool accessAcl;   // the file has an access ACL (another user may write it)
  uid_t writer;
  Outcome outcome;
};

constexpr std::array<SharedCase, 9> sharedCases{{
    {"group directory 2775, another member's 0664 file", 02775, fileOwner, 0664, false, false,
     otherOperator, Outcome::inPlace},
    {"sticky group directory 3775, another member's 0664 file", 03775, fileOwner, 0664, false,
     false, otherOperator, Outcome::inPlace},
    {"group directory 2775, the writer's own 0664 file", 02775, otherOperator, 0664, false, false,
     otherOperator, Outcome::replaced},
    {"the writer's own file with an access ACL", 02775, otherOperator, 0664, false, true,
     otherOperator, Outcome::inPlace},
    // No room for the safety copy beside it, so no in-place write either.
    {"directory the writer may not write, a 0666 file", 0555, otherOperator, 0666, false, false,
     otherOperator, Outcome::refused},
    {"file with a second hard link", 02775, fileOwner, 0664, true, false, 0, Outcome::inPlace},
    {"read-only 0444 file of the writer", 02775, otherOperator, 0444, false, false, otherOperator,
     Outcome::refused},
    {"read-only 0444 file, written by root", 02775, fileOwner, 0444, false, false, 0,
     Outcome::refused},
    {"another member's 0644 file", 02775, fileOwner, 0644, false, false, otherOperator,
     Outcome::refused},
}};

// An access ACL that lets fileOwner read and write too, in the kernel's extended-attribute
// form (version 2; entries of tag, permissions and id).
std::string accessAclGrantingFileOwner() {
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t version = 2;
  constexpr std::uint32_t noId = 0xFFFFFFFF;
  const Entry entries[] = {
      {0x01, 6, noId}, {0x02, 6, fileOwner}, {0x04, 6, noId}, {0x10, 6, noId}, {0x20, 4, noId},
  };
  std::string blob(reinterpret_cast<const char*>(&version), sizeof version);
  blob.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return blob;
}

constexpr const char* accessAclName = "system.posix_acl_access";

// Runs the writer in a child process as `user` (in the operators' group); gives the message of
// the fatal stop it met, or "" when it went through.
std::string rewriteAs(uid_t user, const Writer& writer, const test_support::GameDirectory& dir) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const gid_t groups[] = {operators};
    if (user != 0 && (setgroups(1, groups) != 0 || setgid(operators) != 0 || setuid(user) != 0))
      _exit(2);
    std::string message;
    try {
      writer.rewrite(dir);
    } catch (const base::FatalError& error) {
      message = error.what();
    }
    (void)!write(pipeEnds[1], message.data(), message.size());
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string message;
  char block[256];
  for (ssize_t got; (got = read(pipeEnds[0], block, sizeof block)) > 0;)
    message.append(block, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? message : "the writer did not run";
}

TEST(MetadataTest, FilesAReplacementCouldNotKeepAreWrittenInPlaceAndProtectedOnesRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second operator";
  for (const Writer& writer : writers) {
    for (const SharedCase& file : sharedCases) {
      SCOPED_TRACE(std::string(writer.label) + ": " + file.label);
      test_support::GameDirectory dir;
      if (writer.prepare) writer.prepare(dir);
      const fs::path named = dir.game() / writer.fileName;
      std::ofstream(named, std::ios::binary) << writer.oldContent;
      if (file.secondLink) fs::create_hard_link(named, dir.game() / "second.name");
      ASSERT_EQ(chown(named.c_str(), file.owner, operators), 0);
      ASSERT_EQ(chmod(named.c_str(), file.fileMode), 0);
      if (file.accessAcl) {
        const std::string acl = accessAclGrantingFileOwner();
        ASSERT_EQ(setxattr(named.c_str(), accessAclName, acl.data(), acl.size(), 0), 0)
            << "the file system takes no ACL";
      }
      ASSERT_EQ(chmod(dir.root().c_str(), 0755), 0);
      ASSERT_EQ(chown(dir.game().c_str(), fileOwner, operators), 0);
      ASSERT_EQ(chmod(dir.game().c_str(), file.directoryMode), 0);
      const struct stat before = statOf(named);

      const std::string message = rewriteAs(file.writer, writer, dir);

      const struct stat after = statOf(named);
      const bool refused = file.outcome == Outcome::refused;
      EXPECT_EQ(message, refused ? "Permission denied" : "");
      EXPECT_EQ(dir.read(writer.fileName), refused ? writer.oldContent : writer.newContent);
      EXPECT_EQ(after.st_ino == before.st_ino, file.outcome != Outcome::replaced);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << after.st_mode;
      if (file.secondLink) {
        EXPECT_EQ(dir.read("second.name"), writer.newContent);
      }
      if (file.accessAcl) {
        EXPECT_GT(getxattr(named.c_str(), accessAclName, nullptr, 0), 0) << "the ACL is gone";
      }
      for (const auto& entry : fs::directory_iterator(dir.game()))
        EXPECT_FALSE(isLeftOver(entry.path())) << entry.path();
    }
  }
}

// A save that a kill interrupted in a shared directory is finished by whichever operator starts
// next: the journal one operator leaves is as open to the group as the directory. In a sticky
// directory an operator who owns neither the journal nor the directory cannot remove it; the
// finished journal is then emptied, so that no later start applies it again.
TEST(MetadataTest, AnotherOperatorFinishesASaveInterruptedInASharedDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second operator";
  constexpr uid_t thirdOperator = 4003;
  struct Case {
    const char* label;
    mode_t directoryMode;
    uid_t nextOperator;
  };
  const Writer killedAfterTheJournal{
      "writeJournal", "namelist.dat",
      [](const test_support::GameDirectory& dir) {
        const storage::GameDirectory game(dir.prefix());
        std::vector<storage::JournalEntry> entries(1);
        entries[0].change =
            storage::wholeFileChange(game, "namelist.dat", "new content\r\n", "test");
        entries[0].identity =
            storage::identityAt(storage::locateDataFile(game, "namelist.dat", "test"));
        storage::writeJournal(game, ordedit::playerFiles, std::move(entries));
      },
      "", ""};
  const Writer nextStart{"recoverInterruptedSaves", "namelist.dat",
                         [](const test_support::GameDirectory& dir) {
                           const storage::GameDirectory game(dir.prefix());
                           storage::lockForSaving(game, ordedit::playerFiles);
                         },
                         "", ""};
  for (const Case& c : {Case{"group directory", 02775, fileOwner},
                        Case{"sticky group directory", 03775, thirdOperator}}) {
    SCOPED_TRACE(c.label);
    test_support::GameDirectory dir;
    const fs::path named = dir.game() / "namelist.dat";
    std::ofstream(named, std::ios::binary) << "old content\r\n";
    ASSERT_EQ(chown(named.c_str(), fileOwner, operators), 0);
    ASSERT_EQ(chmod(named.c_str(), 0664), 0);
    ASSERT_EQ(chmod(dir.root().c_str(), 0755), 0);
    ASSERT_EQ(chown(dir.game().c_str(), fileOwner, operators), 0);
    ASSERT_EQ(chmod(dir.game().c_str(), c.directoryMode), 0);

    ASSERT_EQ(rewriteAs(otherOperator, killedAfterTheJournal, dir), "");
    EXPECT_EQ(rewriteAs(c.nextOperator, nextStart, dir), "");
    EXPECT_EQ(dir.read("namelist.dat"), "new content\r\n");

    // The operator changes the list back; a later start leaves it so.
    std::ofstream(named, std::ios::binary | std::ios::trunc) << "old content\r\n";
    EXPECT_EQ(rewriteAs(c.nextOperator, nextStart, dir), "");
    EXPECT_EQ(dir.read("namelist.dat"), "old content\r\n");
    for (const auto& entry : fs::directory_iterator(dir.game()))
      if (entry.path().filename().string().front() == '.') {
        EXPECT_EQ(entry.file_size(), 0u) << entry.path();
      }
  }
}

// A link at a backup's name is replaced by the backup; the file it leads to is never written.
TEST(MetadataTest, ABackupReplacesALinkAtItsNameAndNeverWritesThroughIt) {
  enum class AtBackup { symbolicLink, danglingLink, hardLink };
  for (const AtBackup kind : {AtBackup::symbolicLink, AtBackup::danglingLink, AtBackup::hardLink}) {
    SCOPED_TRACE(static_cast<int>(kind));
    console::resetConsole();
    test_support::GameDirectory dir;
    dir.write("namelist.dat", "Ann Smith ~Ann\r\n");
    const fs::path victim = dir.root() / "victim.txt";
    if (kind != AtBackup::danglingLink) std::ofstream(victim, std::ios::binary) << "precious";
    if (kind == AtBackup::hardLink)
      fs::create_hard_link(victim, dir.game() / "namelist.fbl");
    else
      fs::create_symlink(victim, dir.game() / "namelist.fbl");

    storage::runCommand(storage::GameDirectory(dir.prefix()),
                        "copy " + dir.prefix() + "namelist.dat " + dir.prefix() + "namelist.fbl");

    EXPECT_FALSE(fs::is_symlink(dir.game() / "namelist.fbl"));
    EXPECT_EQ(dir.read("namelist.fbl"), "Ann Smith ~Ann\r\n");
    EXPECT_EQ(fs::exists(victim), kind != AtBackup::danglingLink);
    if (kind != AtBackup::danglingLink) {
      std::ifstream in(victim, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    }
  }
}

}  // namespace
