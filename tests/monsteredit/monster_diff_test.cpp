// ordmon diff: after each kind of set, between two generations and with nothing changed, a
// level file that a side lacks, JSON lines read back, and a generation that is not there.
#include "monster_diff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "backup_generations.h"
#include "game_lock.h"
#include "level_file.h"
#include "monster_session.h"
#include "ordmon_cli.h"
#include "session.h"
#include "subcommand_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the diff subcommand on a small game and compares its exit status, standard output and
// standard error with exact text. MonsterGame writes the levels, fills in the game's directory for
// each subcommand and can keep a backup generation on request. The first test compares the files
// with the generation that a set left behind. The second keeps one generation, changes the files,
// keeps another and compares the two in both directions. Status 0 stands for no differences, 1 for
// differences and 2 for a generation that cannot be found.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Twelve levels, level 3 of three monsters; the subcommands run on them as the command line
// runs them.
struct MonsterGame {
  test_support::GameDirectory dir;

  MonsterGame() {
    // Must come before the write of monsters.3, since it writes that file too, with the one name
    // Level3.
    ordmon_test::writeLevels(dir, {"Level1"});
    dir.write("monsters.3", ordmon_test::levelFile({"Rat", "Bat", "Orc"}));
  }

  // The choice is taken by value, so filling in the directory leaves the caller's copy as it was.
  test_support::SubcommandOutcome run(std::string_view name, cli::CommandLineChoice choice) const {
    choice.gameDirectory = dir.prefix();
    return test_support::runSubcommandOf(ordmon::commandLine, name, choice);
  }
  // With both names empty the old side is a kept generation and the new side the files now; with
  // both given, the first is the old side and the second the new.
  test_support::SubcommandOutcome diff(const std::string& when = {},
                                       const std::string& secondWhen = {},
                                       bool json = false) const {
    cli::CommandLineChoice choice;
    choice.when = when;
    choice.secondWhen = secondWhen;
    choice.json = json;
    return run("diff", choice);
  }
  std::string keepGeneration() const {
    const storage::GameDirectory game(dir.prefix());
    // The lock is a local, so it is gone again before a test runs its next subcommand on the same
    // game.
    const storage::GameLock lock(game, ordmon::monsterFiles);
    return storage::makeGeneration(lock, storage::GenerationKind::start, storage::KeptGenerations{})
        .name;
  }
};

// Names are compared place by place, not matched by their text. Deleting number 1 of Rat, Bat, Orc
// leaves Orc, Bat: number 1 reads as a rename and number 3 as a removal, two differences for one
// delete.
TEST(MonsterDiffTest, AfterAnAddADeleteOrARenameItNamesTheMonstersByNumber) {
  struct Case {
    std::vector<std::string> set;
    std::vector<std::string> lines;  // before the summary
  };
  const Case cases[] = {
      {{"3", "add", "Sea Serpent"}, {R"(monsters.3 number 4: added "Sea Serpent")"}},
      // The last name moves into the gap.
      {{"3", "delete", "1"},
       {R"(monsters.3 number 1: renamed "Rat" -> "Orc")", R"(monsters.3 number 3: removed "Orc")"}},
      {{"3", "rename", "2", "Vampire Bat"},
       {R"(monsters.3 number 2: renamed "Bat" -> "Vampire Bat")"}},
  };
  for (const Case& c : cases) {
    // A new game for each case, so that the numbers count from Rat, Bat, Orc and no earlier set
    // shows up in the diff.
    const MonsterGame game;
    cli::CommandLineChoice set;
    set.arguments = c.set;
    ASSERT_EQ(game.run("set", set).status, 0);
    // The set kept this generation before it wrote, which is why it can serve as the old side;
    // back() needs the list to hold at least one.
    const std::string generation =
        storage::listGenerations(storage::GameDirectory(game.dir.prefix()), ordmon::monsterFiles)
            .back()
            .name;
    const auto outcome = game.diff();
    std::vector<std::string> expected = c.lines;
    expected.push_back("diff: " + std::to_string(c.lines.size()) +
                       (c.lines.size() == 1 ? " difference" : " differences") + " from backups/" +
                       generation + " to the files now");
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(linesOf(outcome.out), expected) << testing::PrintToString(c.set);
  }
}

TEST(MonsterDiffTest, BetweenGenerationsAsJsonLinesAndWithALevelFileMissing) {
  const MonsterGame game;
  const std::string first = game.keepGeneration();
  const auto same = game.diff();
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "diff: no differences from backups/" + first + " to the files now\n");
  // The JSON form has no summary line, so no differences means no output.
  EXPECT_EQ(game.diff({}, {}, true).out, "");

  // Level1 stays number 1, so just number 2 is new. Byte 82 is e acute in CP437 and comes out as
  // the UTF-8 bytes C3 A9.
  game.dir.write("monsters.1", ordmon_test::levelFile({"Level1", "\x82lan"}));
  // A level without its file counts as a level without names: its one name is reported as removed,
  // and the diff does not fail.
  fs::remove(game.dir.file("monsters.12"));
  const std::string second = game.keepGeneration();
  using Json = nlohmann::ordered_json;
  const auto line = [](int level, int number, const char* change, Json old, Json now) {
    return Json{{"file", "monsters." + std::to_string(level)},
                {"level", level},
                {"number", number},
                {"change", change},
                {"old", old},
                {"new", now}};
  };
  const auto parsed = [](const std::string& out) {
    std::vector<Json> lines;
    for (const std::string& text : linesOf(out)) lines.push_back(Json::parse(text));
    return lines;
  };
  const auto forward = game.diff(first, second, true);
  EXPECT_EQ(forward.status, 1) << forward.err;
  EXPECT_EQ(parsed(forward.out), (std::vector<Json>{line(1, 2, "added", nullptr, "\xc3\xa9lan"),
                                                    line(12, 1, "removed", "Level12", nullptr)}));
  // With the sides swapped, added and removed trade places while the lines stay in level order.
  EXPECT_EQ(linesOf(game.diff(second, first).out),
            (std::vector<std::string>{
                "monsters.1 number 2: removed \"\xc3\xa9lan\"",
                R"(monsters.12 number 1: added "Level12")",
                "diff: 2 differences from backups/" + second + " to backups/" + first}));

  const auto absent = game.diff("nosuch");
  EXPECT_EQ(absent.status, 2);
  EXPECT_EQ(absent.err, "ordmon diff: No backup generation nosuch\n");
  EXPECT_EQ(absent.out, "");
}

}  // namespace
