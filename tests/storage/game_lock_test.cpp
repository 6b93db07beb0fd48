// The lock's own rules and the marks of open screens, in-process: what stands at the lock's
// name when it is not a regular file, which marks a run lists, and how their words are shown.
#include "game_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fatal_error.h"
#include "game_directory.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 1> files{"namelist.dat"};
constexpr storage::ProgramFiles program{"ordedit", files};

// A link (to a file, or to nothing yet), a FIFO or a directory at ".ordwick-lock": every kind
// of lock refuses it, naming it, and leaves it (and what a link leads to) as it is.
TEST(GameLockTest, WhatIsNoRegularFileAtTheLocksNameIsRefusedAndLeftAlone) {
  struct Kind {
    const char* what;
    std::function<void(const fs::path& at, const fs::path& outside)> plant;
    fs::file_type type;
  };
  const Kind kinds[] = {
      {"a link to a file",
       [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); },
       fs::file_type::symlink},
      {"a link to nothing",
       [](const fs::path& at, const fs::path& outside) {
         fs::create_symlink(outside.parent_path() / "made-by-the-lock", at);
       },
       fs::file_type::symlink},
      {"a FIFO",
       [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); },
       fs::file_type::fifo},
      {"a directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
       fs::file_type::directory},
  };
  struct Purpose {
    const char* what;
    storage::LockFor purpose;
  };
  const Purpose purposes[] = {{"saving", storage::LockFor::saving},
                              {"reading", storage::LockFor::reading},
                              {"starting", storage::LockFor::starting}};
  for (const Kind& kind : kinds) {
    for (const Purpose& purpose : purposes) {
      SCOPED_TRACE(std::string(kind.what) + ", " + purpose.what);
      const test_support::GameDirectory dir;
      const fs::path at = dir.game() / ".ordwick-lock";
      const fs::path outside = dir.root() / "notes.txt";
      dir.write("../notes.txt", "the operator's notes\n");
      kind.plant(at, outside);
      const storage::GameDirectory game(dir.prefix());
      try {
        const storage::GameLock lock(game, program, purpose.purpose);
        ADD_FAILURE() << "taken";
      } catch (const base::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find(".ordwick-lock"), std::string::npos)
            << error.what();
      }
      EXPECT_EQ(fs::symlink_status(at).type(), kind.type);
      EXPECT_EQ(dir.read("../notes.txt"), "the operator's notes\n");
      EXPECT_FALSE(fs::exists(dir.root() / "made-by-the-lock"));
    }
  }
}

// A mark as another run leaves it, held open and locked by that run (here this test, through a
// descriptor of its own): gives the descriptor.
int plantLiveMark(const test_support::GameDirectory& dir, const std::string& suffix,
                  const std::string& text) {
  const fs::path path = dir.game() / (".ordwick-open." + suffix);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  return fd;
}

std::vector<std::string> described(const storage::GameDirectory& game) {
  std::vector<std::string> lines;
  for (const storage::OpenScreen& screen : storage::otherOpenScreens(game))
    lines.push_back(storage::describe(screen));
  return lines;
}

// A run lists the other runs' screens, never its own, though its own mark is as live as theirs.
TEST(OpenScreenMarkTest, ARunListsOtherScreensButNotItsOwn) {
  const test_support::GameDirectory dir;
  const storage::GameDirectory game(dir.prefix());
  const int other = plantLiveMark(dir, "Other1", "ordmon alice 4711\n");
  {
    const storage::OpenScreenMark own(game, program);
    EXPECT_EQ(described(game), std::vector<std::string>{"ordmon of alice (process 4711)"});
    std::size_t marks = 0;
    for (const auto& entry : fs::directory_iterator(dir.game()))
      marks += entry.path().filename().string().starts_with(".ordwick-open.");
    EXPECT_EQ(marks, 2u);
  }
  close(other);
}

// The words of a planted mark are shown as printable ASCII, each at most 32 characters; a mark
// that does not read as program, user and process is not listed.
TEST(OpenScreenMarkTest, APlantedMarksWordsAreShownPrintableAndBounded) {
  struct Case {
    std::string text;
    std::string shown;  // empty: not listed
  };
  const std::string longName(100, 'n');
  const Case cases[] = {
      {"ordedit b\x1b[2Jo\x07"
       "b 12\n",
       "ordedit of b?[2Jo?b (process 12)"},
      {"ordedit \x9b"
       "31m\x7f"
       "eve 12\n",
       "ordedit of ?31m?eve (process 12)"},
      {"ordedit " + longName + " 12\n", "ordedit of " + std::string(32, 'n') + " (process 12)"},
      {longName + " bob 12\n", std::string(32, 'n') + " of bob (process 12)"},
      {"ordedit bob\n", ""},
      {"ordedit bob twelve\n", ""},
      {"", ""},
      {std::string(300, 'x') + " bob 12\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const test_support::GameDirectory dir;
    const storage::GameDirectory game(dir.prefix());
    const int fd = plantLiveMark(dir, "Plant1", c.text);
    EXPECT_EQ(described(game),
              c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
    close(fd);
  }
}

}  // namespace
