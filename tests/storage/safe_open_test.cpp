// The link rule of the game directory, run as an operator (not root) with links that root made
// and gave to their owners: a data file's link is followed only when the runner, root or the
// owner of the directory holding it made it, at every step of the way; anything but a regular
// file is refused, never waited on; and a tool's own file is never reached through a link.
#include "safe_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fatal_error.h"
#include "game_directory.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t attacker = 4601;
constexpr uid_t runner = 4602;
constexpr uid_t gameOwner = 4603;  // owns the game directory

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The runner as the effective user while it lives; root comes back after.
class ActingAsRunner {
 public:
  ActingAsRunner() { EXPECT_EQ(seteuid(runner), 0); }
  ~ActingAsRunner() { EXPECT_EQ(seteuid(0), 0); }
  ActingAsRunner(const ActingAsRunner&) = delete;
  ActingAsRunner& operator=(const ActingAsRunner&) = delete;
};

// A game directory that its owner keeps, beside a directory of other files (root's) and one
// that the attacker owns; every file is readable by all.
class Ground {
 public:
  Ground() {
    chmod(dir.root().c_str(), 0755);
    chown(dir.game().c_str(), gameOwner, gameOwner);
    chmod(dir.game().c_str(), 0755);
    fs::create_directories(elsewhere() / "sub");
    put(elsewhere() / "real.dat", "elsewhere's name list\r\n");
    put(elsewhere() / "sub" / "deep.dat", "a deeper one\r\n");
    put(game() / "decoy.dat", "the game's own decoy\r\n");
    fs::create_directory(attackers());
    chown(attackers().c_str(), attacker, attacker);
  }
  fs::path game() const { return dir.game(); }
  fs::path elsewhere() const { return dir.root() / "elsewhere"; }
  fs::path attackers() const { return dir.root() / "attackers"; }
  std::string prefix() const { return dir.prefix(); }

  static void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), 0644);
  }
  static void link(const std::string& target, const fs::path& at, uid_t owner) {
    fs::create_symlink(target, at);
    lchown(at.c_str(), owner, owner);
  }

 private:
  test_support::GameDirectory dir;
};

std::string kernelRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct LinkCase {
  const char* label;
  void (*plant)(const Ground& ground);
  // Empty: followed, to the file the kernel's own walk reaches. Else a text of the refusal
  // ("{game}" for the game directory's text).
  std::string refusal = {};
};

const std::string byAttacker = "a symbolic link that another user (uid 4601) made";

// One row: a fresh ground with the row's entries, and namelist.dat read by the runner.
void checkLinkCase(const LinkCase& row) {
  const Ground ground;
  row.plant(ground);
  const fs::path named = ground.game() / "namelist.dat";
  struct stat before {};
  ASSERT_EQ(lstat(named.c_str(), &before), 0) << "not planted";
  struct stat reached {};
  const bool kernelReaches = stat(named.c_str(), &reached) == 0;
  const ActingAsRunner acting;
  const storage::GameDirectory game(ground.prefix());
  std::string message;
  try {
    const storage::FilePlace place = storage::locateDataFile(game, "namelist.dat", "test");
    const std::string bytes = storage::readDataFile(game, "namelist.dat", "test");
    EXPECT_TRUE(row.refusal.empty()) << "followed";
    ASSERT_TRUE(kernelReaches);
    ASSERT_TRUE(place.status.has_value());
    EXPECT_EQ(place.status->st_ino, reached.st_ino);
    EXPECT_EQ(place.status->st_dev, reached.st_dev);
    EXPECT_EQ(bytes, kernelRead(named));
    EXPECT_EQ(place.shown, game.path("namelist.dat"));
  } catch (const base::FatalError& error) {
    message = error.what() + std::string(" at ") + error.where;
  }
  if (!row.refusal.empty()) {
    std::string refusal = row.refusal;
    if (const auto at = refusal.find("{game}"); at != std::string::npos)
      refusal.replace(at, 6, game.text());
    EXPECT_PRED2(contains, message, refusal);
    EXPECT_PRED2(contains, message, game.path("namelist.dat"));
  } else {
    EXPECT_EQ(message, "");
  }
  struct stat after {};
  EXPECT_EQ(lstat(named.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the entry at the name was replaced";
}

TEST(LinkRuleTest, ADataFileIsReachedThroughTrustedLinksOnlyAndOnlyWhenRegular) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links their owners";
  const LinkCase cases[] = {
      {"the runner's link",
       [](const Ground& g) { g.link("../elsewhere/real.dat", g.game() / "namelist.dat", runner); }},
      {"root's link",
       [](const Ground& g) { g.link("../elsewhere/real.dat", g.game() / "namelist.dat", 0); }},
      {"the game directory owner's link",
       [](const Ground& g) {
         g.link("../elsewhere/real.dat", g.game() / "namelist.dat", gameOwner);
       }},
      {"another user's link",
       [](const Ground& g) {
         g.link("../elsewhere/real.dat", g.game() / "namelist.dat", attacker);
       },
       "namelist.dat is " + byAttacker},
      {"a chain of trusted links",
       [](const Ground& g) {
         g.link("hop.dat", g.game() / "namelist.dat", runner);
         g.link("../elsewhere/real.dat", g.game() / "hop.dat", gameOwner);
       }},
      {"a chain whose second link is another user's",
       [](const Ground& g) {
         g.link("hop.dat", g.game() / "namelist.dat", runner);
         g.link("../elsewhere/real.dat", g.game() / "hop.dat", attacker);
       },
       "namelist.dat leads through {game}hop.dat, " + byAttacker},
      {"a chain whose second link, in another directory, is another user's",
       [](const Ground& g) {
         g.link("../elsewhere/hop.dat", g.game() / "namelist.dat", runner);
         g.link("real.dat", g.elsewhere() / "hop.dat", attacker);
       },
       "namelist.dat leads through {game}../elsewhere/hop.dat, " + byAttacker},
      {"a chain through a link in a directory of the link's own maker",
       [](const Ground& g) {
         g.link("../attackers/link.dat", g.game() / "namelist.dat", runner);
         g.link("../elsewhere/real.dat", g.attackers() / "link.dat", attacker);
       }},
      {"a trusted link at a directory on the way",
       [](const Ground& g) {
         g.link("shared/real.dat", g.game() / "namelist.dat", runner);
         g.link("../elsewhere", g.game() / "shared", runner);
       }},
      {"another user's link at a directory on the way",
       [](const Ground& g) {
         g.link("shared/real.dat", g.game() / "namelist.dat", runner);
         g.link("../elsewhere", g.game() / "shared", attacker);
       },
       "namelist.dat leads through {game}shared, " + byAttacker},
      {"a target with .. in it",
       [](const Ground& g) {
         g.link("../elsewhere/sub/../real.dat", g.game() / "namelist.dat", runner);
       }},
      // Climbs from where the link to a directory leads, as the kernel does, not back to game/.
      {".. after a link to a directory",
       [](const Ground& g) {
         g.link("deep/../real.dat", g.game() / "namelist.dat", runner);
         g.link("../elsewhere/sub", g.game() / "deep", runner);
         Ground::put(g.game() / "real.dat", "the game's file of that name\r\n");
       }},
      {"a loop of links",
       [](const Ground& g) {
         g.link("loop.a", g.game() / "namelist.dat", runner);
         g.link("loop.b", g.game() / "loop.a", runner);
         g.link("loop.a", g.game() / "loop.b", runner);
       },
       "Bad file name"},
      {"a link to itself",
       [](const Ground& g) { g.link("namelist.dat", g.game() / "namelist.dat", runner); },
       "Bad file name"},
      // Anything but a regular file at the name.
      {"a FIFO", [](const Ground& g) { mkfifo((g.game() / "namelist.dat").c_str(), 0666); },
       "namelist.dat is a FIFO, not a regular file; it is left as it is"},
      {"a socket",
       [](const Ground&) {
         const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // Relative: the game directory's full path may not fit an address.
         std::strcpy(address.sun_path, "game/namelist.dat");
         bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         close(listening);
       },
       "namelist.dat is a socket, not a regular file"},
      {"a directory", [](const Ground& g) { fs::create_directory(g.game() / "namelist.dat"); },
       "namelist.dat is a directory, not a regular file"},
      {"a character device",
       [](const Ground& g) {
         mknod((g.game() / "namelist.dat").c_str(), S_IFCHR | 0666, makedev(1, 3));
       },
       "namelist.dat is a character device, not a regular file"},
      {"a trusted link to a FIFO",
       [](const Ground& g) {
         mkfifo((g.elsewhere() / "pipe").c_str(), 0666);
         g.link("../elsewhere/pipe", g.game() / "namelist.dat", runner);
       },
       "namelist.dat is a FIFO, not a regular file"},
  };
  for (const LinkCase& row : cases) {
    SCOPED_TRACE(row.label);
    checkLinkCase(row);
  }
}

TEST(LinkRuleTest, AToolsOwnFileIsTheLinkAtItsNameNeverItsTarget) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links their owners";
  for (const uid_t owner : {runner, attacker}) {
    SCOPED_TRACE("a link of uid " + std::to_string(owner));
    const Ground ground;
    Ground::link("../elsewhere/real.dat", ground.game() / ".ordwick-lock", owner);
    const ActingAsRunner acting;
    const storage::GameDirectory game(ground.prefix());
    const storage::FilePlace place = storage::locateOwnFile(game, ".ordwick-lock", "test");
    EXPECT_EQ(place.name, ".ordwick-lock");
    ASSERT_TRUE(place.status.has_value());
    EXPECT_TRUE(S_ISLNK(place.status->st_mode));
    struct stat held {};
    struct stat gameDirectory {};
    ASSERT_EQ(fstat(place.directory.get(), &held), 0);
    ASSERT_EQ(stat(ground.game().c_str(), &gameDirectory), 0);
    EXPECT_EQ(held.st_ino, gameDirectory.st_ino) << "the place is not in the game directory";
    try {
      storage::openAt(place, O_RDWR, "test");
      ADD_FAILURE() << "the link was opened";
    } catch (const base::FatalError& error) {
      EXPECT_PRED2(contains, error.what(), "is a symbolic link, not a regular file");
    }
    EXPECT_EQ(kernelRead(ground.elsewhere() / "real.dat"), "elsewhere's name list\r\n");
  }
}

// The game directory's own text may pass through links: by the same rule.
TEST(LinkRuleTest, TheGameDirectorysTextFollowsOnlyTrustedLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links their owners";
  for (const uid_t owner : {runner, attacker}) {
    SCOPED_TRACE("a link of uid " + std::to_string(owner));
    const Ground ground;
    Ground::put(ground.game() / "namelist.dat", "the game's\r\n");
    const fs::path via = ground.game().parent_path() / "via";
    Ground::link("game", via, owner);
    const ActingAsRunner acting;
    const storage::GameDirectory game(via.string() + "/");
    try {
      EXPECT_EQ(storage::readDataFile(game, "namelist.dat", "test"), "the game's\r\n");
      EXPECT_EQ(owner, runner) << "followed another user's link";
    } catch (const base::FatalError& error) {
      EXPECT_EQ(owner, attacker) << error.what();
      EXPECT_PRED2(contains, error.what(), "uid 4601");
    }
  }
}

// The entry at a data file's name turns into a FIFO after it was looked at: the open does not
// wait for a writer, and refuses it. Run in a child, which a blocked open would keep.
TEST(LinkRuleTest, AFileThatBecomesAFifoBetweenLookAndOpenIsRefusedWithoutWaiting) {
  const test_support::GameDirectory dir;
  dir.write("namelist.dat", "Ann ~Ann\r\n");
  const storage::GameDirectory game(dir.prefix());
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    std::string said = "opened";
    try {
      const storage::FilePlace place = storage::locateDataFile(game, "namelist.dat", "test");
      unlink((dir.game() / "namelist.dat").c_str());
      mkfifo((dir.game() / "namelist.dat").c_str(), 0600);
      storage::openAt(place, O_RDONLY, "test");
    } catch (const base::FatalError& error) {
      said = error.what();
    }
    (void)!write(ends[1], said.data(), said.size());
    _exit(0);
  }
  close(ends[1]);
  // A deadline for a child that hangs, not a measure of speed.
  pollfd ready{ends[0], POLLIN, 0};
  const bool ended = poll(&ready, 1, 20000) == 1;
  std::string said;
  char block[512];
  for (ssize_t got; ended && (got = read(ends[0], block, sizeof block)) > 0;)
    said.append(block, static_cast<std::size_t>(got));
  close(ends[0]);
  if (!ended) kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(ended) << "the open waited on the FIFO";
  EXPECT_EQ(said,
            game.path("namelist.dat") + " is a FIFO, not a regular file; it is left as it is");
  struct stat info {};
  ASSERT_EQ(lstat((dir.game() / "namelist.dat").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A FIFO or device named for a report or an import is opened as the very entry looked at: a
// regular file put at its name between look and open is refused and left as it is.
TEST(LinkRuleTest, AStreamIsOpenedOnlyAsTheEntryLookedAt) {
  const test_support::GameDirectory dir;
  const std::string path = (dir.root() / "report").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const storage::FilePlace fifo =
      storage::locateFile(AT_FDCWD, path, storage::Links::followTrusted, path, "test");
  ASSERT_TRUE(storage::isStream(fifo));
  EXPECT_TRUE(storage::openStream(fifo, O_RDWR, "test").valid());  // read-write: no waiting
  unlink(path.c_str());
  std::ofstream(path) << "someone's file\n";
  try {
    storage::openStream(fifo, O_WRONLY, "test");
    ADD_FAILURE() << "a regular file was opened as the FIFO";
  } catch (const base::FatalError& error) {
    EXPECT_NE(
        std::string(error.what()).find("changed while it was opened (it is now a regular file)"),
        std::string::npos)
        << error.what();
  }
  std::ifstream kept(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone's file\n");
  const storage::FilePlace device = storage::locateFile(
      AT_FDCWD, "/dev/null", storage::Links::followTrusted, "/dev/null", "test");
  EXPECT_TRUE(storage::isStream(device));
}

}  // namespace
