// The pictures of the screens in docs/screens/ are what the programs show on the demo game:
// each scene is played on the real binary in a pseudo-terminal and drawn as SVG, and the test
// fails when the checked-in picture differs. With ORD_UPDATE_PICTURES=1 in the environment
// (`make screenshots`) it writes the pictures instead.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "pty_harness.h"
#include "session.h"
#include "svg_picture.h"

namespace {

namespace fs = std::filesystem;
using e2e::PtySession;

// A fresh demo game in a temporary directory, made by the demo generator; the programs start
// in its root, where info.dat is.
class DemoGame {
 public:
  DemoGame() {
    const auto made =
        e2e::runPiped(MAKE_DEMO_GAME_PATH, {(scratch_.root() / "demo").string()}, scratch_.root());
    if (made.status.code != 0) throw std::runtime_error("make_demo_game failed: " + made.err);
  }
  fs::path root() const { return scratch_.root() / "demo"; }

 private:
  test_support::GameDirectory scratch_;
};

e2e::Launch launchOn(const DemoGame& game, const char* program) {
  e2e::Launch launch;
  launch.program = program;
  launch.directory = game.root();
  return launch;
}

// One picture: the program, and the keys that bring it to the screen shown. `play` returns
// false when the screen never came.
struct Scene {
  const char* name;
  const char* title;
  const char* program;
  std::function<bool(PtySession&)> play;
};

void PrintTo(const Scene& scene, std::ostream* out) {
  *out << scene.name;
}

bool atNotice(PtySession& s) {
  return s.waitForText(4, "Press any key") && s.waitForCursor(4, 14);
}

// The first page of the list pauses before entry 17; a key shows the rest and the question.
bool atListQuestion(PtySession& s) {
  if (!atNotice(s)) return false;
  s.sendBytes(" ");
  if (!s.waitForText(23, "<Press any Key>")) return false;
  s.sendBytes(" ");
  return s.waitForScreenText("What is the number to edit");
}

bool atEditScreen(PtySession& s, const char* answer, int menuRow, const char* menuText) {
  s.sendBytes(answer);
  return s.waitForText(menuRow, menuText) && s.waitForText(23, "Press a command letter.") &&
         s.waitForCursor(24, 1);
}

const Scene scenes[] = {
    {"startup-notice", "ORDEDIT: the start-up notice", ORDEDIT_PATH, atNotice},
    {"player-list", "ORDEDIT: the player list", ORDEDIT_PATH,
     [](PtySession& s) {
       if (!atNotice(s)) return false;
       s.sendBytes(" ");
       return s.waitForText(23, "<Press any Key>") && s.waitForCursor(24, 1);
     }},
    {"edit-screen", "ORDEDIT: the edit screen", ORDEDIT_PATH,
     [](PtySession& s) {
       return atListQuestion(s) && atEditScreen(s, "2\r", 22, "Delete the player");
     }},
    {"deleted-record", "ORDEDIT: the deleted-record screen", ORDEDIT_PATH,
     [](PtySession& s) {
       // 21 players in the list: 22 views the deleted accounts.
       if (!atListQuestion(s)) return false;
       s.sendBytes("22\r");
       if (!s.waitForScreenText("deleted account(s) were found.")) return false;
       return atEditScreen(s, " ", 22, "Reactivate player");
     }},
    {"monster-editor", "ORDMON: the monster editor on level 10", ORDMON_PATH,
     [](PtySession& s) {
       if (!s.waitForText(3, "Press any key")) return false;
       s.sendBytes(" ");
       if (!s.waitUntil([&] { return s.rowContains(21, "Level  1."); })) return false;
       for (int level = 2; level <= 10; ++level) {
         s.sendBytes(">");
         const std::string shown = "Level  " + std::to_string(level) + ".";
         if (!s.waitUntil([&] { return s.rowContains(21, shown); })) return false;
       }
       return s.waitUntil([&] { return s.rowContains(24, "Ord Mon 1.0"); });
     }},
};

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the test was started: a picture that no longer matches is left there for a look.
const fs::path startDirectory = fs::current_path();

bool updating() {
  const char* update = std::getenv("ORD_UPDATE_PICTURES");
  return update != nullptr && std::string(update) == "1";
}

class ScreenPicture : public testing::TestWithParam<Scene> {};

TEST_P(ScreenPicture, MatchesTheProgram) {
  const Scene& scene = GetParam();
  const DemoGame game;
  PtySession session(launchOn(game, scene.program));
  ASSERT_TRUE(scene.play(session)) << scene.name << ":\n" << session.screenText();
  const std::string picture = docs_test::svgPicture(session, scene.title);
  session.signal(SIGTERM);
  session.waitForExit();

  const fs::path checkedIn = fs::path(PICTURES_DIRECTORY) / (std::string(scene.name) + ".svg");
  if (updating()) {
    fs::create_directories(checkedIn.parent_path());
    std::ofstream(checkedIn, std::ios::binary) << picture;
    return;
  }
  if (fileText(checkedIn) != picture) {
    const fs::path actual = startDirectory / (std::string(scene.name) + ".actual.svg");
    std::ofstream(actual, std::ios::binary) << picture;
    ADD_FAILURE() << checkedIn << " no longer shows what the program shows (now in " << actual
                  << "); run `make screenshots` if the change is meant. The screen:\n"
                  << session.screenText();
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, ScreenPicture, testing::ValuesIn(scenes),
                         [](const testing::TestParamInfo<Scene>& param) {
                           std::string name = param.param.name;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
