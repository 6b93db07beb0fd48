// The marks of open screens, end to end: a second start says who else has the game open, a
// restore of that program is refused while its screen is open (unless forced) and the other
// program's is not, a killed screen's mark stops counting and is cleared, and a mark planted
// with control bytes and an overlong name shows only as bounded printable text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "player_records.h"
#include "pty_harness.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

const std::string ordeditPath = ORDEDIT_PATH;
const std::string ordmonPath = ORDMON_PATH;
constexpr std::string_view listPrompt = "What is the number to edit";
const std::string markPrefix = ".ordwick-open.";

std::string recordOf(const std::string& kills) {
  test_support::PlayerFields gandalf;
  gandalf.alias = "Gandalf";
  gandalf.kills = kills;
  return test_support::playerRecordBytes(gandalf);
}

struct Game : test_support::GameDirectory {
  Game() {
    write("namelist.dat", "Sysop One ~Gandalf\r\n");
    write("players.dat", recordOf("7"));
    for (int level = 1; level <= 12; ++level)
      write("monsters." + std::to_string(level), " 1 \r\nGoblin\r\n");
  }
  e2e::PipedRun run(const std::string& program, const std::vector<std::string>& arguments) const {
    return e2e::runPiped(program, arguments, root());
  }
  std::vector<std::string> marks() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(game()))
      if (entry.path().filename().string().starts_with(markPrefix))
        names.push_back(entry.path().filename().string());
    return names;
  }
};

std::string userName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "uid " + std::to_string(geteuid());
}

std::string alsoOpen(const std::string& program, pid_t process) {
  return "Also open on this game: " + program + " of " + userName() + " (process " +
         std::to_string(process) + ").";
}

// An ordedit screen started and taken past its notice to the player list; what it showed
// between the two is in `shown`, its rows joined by spaces (a long line wraps).
std::unique_ptr<e2e::PtySession> openScreen(const Game& game, std::string* shown = nullptr) {
  e2e::Launch launch;
  launch.program = ordeditPath;
  launch.directory = game.root();
  auto session = std::make_unique<e2e::PtySession>(launch);
  EXPECT_TRUE(session->waitForText(4, "Press any key")) << session->screenText();
  session->sendBytes(" ");
  // Past the backups: the player list, or a wait for a key under the lines about other screens.
  EXPECT_TRUE(session->waitUntil([&] {
    return session->screenContains(listPrompt) || session->screenContains("Also open");
  })) << session->screenText();
  if (session->screenContains("Also open")) {
    EXPECT_TRUE(session->waitUntil([&] {
      const std::string text = session->screenText();
      return text.find("Press any key", text.find("Also open")) != std::string::npos;
    })) << session->screenText();
  }
  if (shown) {
    *shown = session->screenText();
    std::replace(shown->begin(), shown->end(), '\n', ' ');
  }
  if (session->screenContains("Also open")) session->sendBytes(" ");
  EXPECT_TRUE(session->waitForScreenText(listPrompt)) << session->screenText();
  return session;
}

void quit(e2e::PtySession& session) {
  session.sendBytes("0\r");
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_EQ(status->code, 0);
}

void kill(e2e::PtySession& session) {
  session.signal(SIGKILL);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGKILL);
}

TEST(OpenScreensE2ETest, AnOpenScreenIsNamedByTheNextStartAndRefusesItsProgramsRestore) {
  const Game game;
  const auto screen = openScreen(game);
  std::string shown;
  const auto second = openScreen(game, &shown);
  const std::string line = alsoOpen("ordedit", screen->pid());
  const std::size_t at = shown.find(line + " ");
  ASSERT_NE(at, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(at + line.size() + 1).rfind("Press any key", 0), 0u) << shown;
  quit(*second);

  // Each set keeps its program's files as a generation (unless they are as in its newest
  // already), then changes them: a restore of either has something to put back.
  ASSERT_EQ(game.run(ordmonPath, {"set", "1", "add", "Orc"}).status.code, 0);
  ASSERT_EQ(game.run(ordeditPath, {"set", "Gandalf", "kills=12"}).status.code, 0);
  const std::string changed = game.read("players.dat");

  const auto backupsBefore = game.run(ordeditPath, {"backups"}).out;
  const auto refused = game.run(ordeditPath, {"restore"});
  EXPECT_EQ(refused.status.code, 2) << refused.out;
  EXPECT_NE(refused.err.find("ordedit of " + userName() + " (process " +
                             std::to_string(screen->pid()) + ")"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(game.read("players.dat"), changed);
  EXPECT_EQ(game.run(ordeditPath, {"backups"}).out, backupsBefore);

  // The ordedit screen holds none of ordmon's files.
  const auto levels = game.run(ordmonPath, {"restore"});
  EXPECT_EQ(levels.status.code, 0) << levels.err;
  EXPECT_EQ(game.read("monsters.1"), " 1 \r\nGoblin\r\n");

  const auto forced = game.run(ordeditPath, {"restore", "--force"});
  EXPECT_EQ(forced.status.code, 0) << forced.err;
  EXPECT_EQ(game.read("players.dat"), recordOf("7"));

  quit(*screen);
  EXPECT_EQ(game.marks(), std::vector<std::string>{});
}

TEST(OpenScreensE2ETest, AKilledScreensMarkNoLongerCountsAndIsCleared) {
  const Game game;
  {
    const auto screen = openScreen(game);
    kill(*screen);
  }
  ASSERT_EQ(game.marks().size(), 1u);  // left by the killed run
  ASSERT_EQ(game.run(ordeditPath, {"set", "Gandalf", "kills=12"}).status.code, 0);
  const auto restore = game.run(ordeditPath, {"restore"});
  EXPECT_EQ(restore.status.code, 0) << restore.err;
  EXPECT_EQ(game.read("players.dat"), recordOf("7"));
  EXPECT_EQ(game.marks(), std::vector<std::string>{});

  {
    const auto screen = openScreen(game);
    kill(*screen);
  }
  const std::vector<std::string> killed = game.marks();
  ASSERT_EQ(killed.size(), 1u);
  std::string shown;
  const auto next = openScreen(game, &shown);
  EXPECT_EQ(shown.find("Also open"), std::string::npos) << shown;
  const std::vector<std::string> now = game.marks();
  ASSERT_EQ(now.size(), 1u);  // the new screen's own
  EXPECT_NE(now[0], killed[0]);
  quit(*next);
}

// Another user's mark, held open by a live process (this test), that claims a user name with an
// escape sequence, a bell and far more than fits: the start shows its words as printable ASCII,
// each cut to 32 characters, and sends none of its bytes to the terminal.
TEST(OpenScreensE2ETest, APlantedMarkShowsOnlyAsBoundedPrintableText) {
  const Game game;
  const fs::path planted = game.game() / (markPrefix + "Ab3dE9");
  const std::string user = "\x1b]0;owned\x07" + std::string(80, 'M');
  const int fd = open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string text = "ordedit " + user + " 4711\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  if (geteuid() == 0) {
    EXPECT_EQ(fchown(fd, 4601, 4600), 0);
  }

  std::string shown;
  const auto screen = openScreen(game, &shown);
  const std::string bounded = "?]0;owned?" + std::string(22, 'M');
  EXPECT_NE(shown.find("Also open on this game: ordedit of " + bounded + " (process 4711)."),
            std::string::npos)
      << shown;
  EXPECT_EQ(screen->output().find("\x1b]0;"), std::string::npos);
  EXPECT_EQ(screen->output().find('\x07'), std::string::npos);
  quit(*screen);
  close(fd);
}

}  // namespace
