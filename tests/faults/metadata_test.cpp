// What a whole-file rewrite keeps of the file it replaces: the permission bits, the owner and
// the group, and a symbolic link, which stays a link while its target gets the new content.
// A missing file is made with the bits the umask allows. Each kind of file is rewritten by
// each whole-file writer: a whole-file change saved alone, rewriteNameList and saveMonsterLevel.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "files.h"
#include "level_file.h"
#include "namelist.h"
#include "save_changes.h"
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

struct Writer {
  const char* label;
  const char* fileName;
  void (*rewrite)(const test_support::GameDirectory& dir);
  const char* newContent;
};

constexpr std::array<Writer, 3> writers{{
    {"saveChanges", "data.dat",
     [](const test_support::GameDirectory& dir) {
       console::saveChanges(
           dir.prefix(),
           {console::wholeFileChange(dir.prefix() + "data.dat", "new content\r\n", "test")},
           "test");
     },
     "new content\r\n"},
    {"rewriteNameList", "namelist.dat",
     [](const test_support::GameDirectory& dir) {
       ordedit::EditorState state;
       state.gameDirectory = dir.prefix();
       if (dir.exists("namelist.dat")) ordedit::loadNameList(state);  // as a save follows a load
       state.nameList.entries = {{"Ann Smith", "Ann"}};
       ordedit::rewriteNameList(state);
     },
     "Ann Smith ~Ann\r\n"},
    {"saveMonsterLevel", "monsters.3",
     [](const test_support::GameDirectory& dir) {
       ordmon::OrdmonState state;
       state.gameDirectory = dir.prefix();
       state.levelFileName = ordmon::levelFileNameFor(dir.prefix(), 3);
       state.monsters.names[0] = "Bat";
       state.monsters.monsterCount = 1;
       ordmon::saveMonsterLevel(state);
     },
     " 1 \r\nBat\r\n"},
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
  for (const Writer& writer : writers) {
    for (const FileCase& file : fileCases) {
      SCOPED_TRACE(std::string(writer.label) + " over a file " + file.label);
      if (file.kind == Kind::otherOwner && geteuid() != 0) {
        std::cout << "[ metadata ] skipped (not root): " << file.label << "\n";
        continue;
      }
      test_support::GameDirectory dir;
      const fs::path named = dir.game() / writer.fileName;
      const fs::path target = dir.game() / "elsewhere" / "real.dat";
      const bool isLink = file.kind == Kind::link || file.kind == Kind::danglingLink;
      const fs::path written = isLink ? target : named;
      if (isLink) {
        fs::create_directory(dir.game() / "elsewhere");
        fs::create_symlink(fs::path("elsewhere") / "real.dat", named);
      }
      if (file.kind != Kind::missing && file.kind != Kind::danglingLink) {
        std::ofstream(written, std::ios::binary) << "old content\r\n";
        ASSERT_EQ(chmod(written.c_str(), file.mode), 0);
      }
      if (file.kind == Kind::otherOwner) {
        ASSERT_EQ(chown(written.c_str(), nobody().user, nobody().group), 0);
      }
      const bool exists = file.kind != Kind::missing && file.kind != Kind::danglingLink;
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
        noTemporary = noTemporary && entry.path().filename().string().front() != '.';
      EXPECT_TRUE(contentOk);
      EXPECT_TRUE(linkOk);
      EXPECT_TRUE(modeOk) << std::oct << (after.st_mode & 07777);
      EXPECT_TRUE(ownerOk) << after.st_uid << ":" << after.st_gid;
      EXPECT_TRUE(noTemporary);
      if (contentOk && linkOk && modeOk && ownerOk && noTemporary) ++checked;
    }
  }
  std::cout << "[ metadata ] " << checked << " of " << writers.size() * fileCases.size()
            << " file kinds kept as they were\n";
}

}  // namespace
