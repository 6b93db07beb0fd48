// ORDMON's change history: every kind of save logs each monster it changed, added or removed;
// undo of a whole run takes a delete back exactly, keeps another tool's changes since, and
// leaves a monster changed again as a conflict unless --force.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history.h"
#include "level_file.h"
#include "monster_session.h"
#include "ordmon_cli.h"
#include "session.h"
#include "subcommand_run.h"

namespace {

using ordmon_test::levelFile;
using ordmon_test::Names;
using test_support::line;
using Keys = std::vector<std::string>;

// Saves changes through the editor and the subcommands, then reads the history back and compares
// it entry by entry as short text. The fixture gives level 1 these four names, and the undo tests
// expect exactly this list back, order included. The first test covers what each way of saving
// logs; the other two feed the id of a logged entry to undo.
const Names fourNames{"Rat", "Bat", "Slime", "Orc"};

// Gives for example "set 1 #2 Bat -> Owl". An add has (none) on the left and a delete has it on
// the right.
std::string changeOf(const storage::HistoryEntry& entry) {
  return entry.run.how + " " + std::to_string(entry.level) + " #" + std::to_string(entry.number) +
         " " + entry.oldValue.value_or("(none)") + " -> " + entry.newValue.value_or("(none)");
}

// The members are public because the cases' lambdas use them through a MonsterHistoryTest&, and a
// test class derived from this one could not reach protected members that way.
class MonsterHistoryTest : public ::testing::Test {
 public:
  void SetUp() override { ordmon_test::writeLevels(game, fourNames); }

  // The optional callback runs last, so it can set options such as wholeRun or force on top of the
  // directory and the arguments.
  test_support::SubcommandOutcome run(
      std::string_view subcommand, std::vector<std::string> arguments,
      const std::function<void(cli::CommandLineChoice&)>& more = nullptr) const {
    cli::CommandLineChoice choice;
    choice.gameDirectory = game.prefix();
    choice.arguments = std::move(arguments);
    if (more) more(choice);
    return test_support::runSubcommandOf(ordmon::commandLine, subcommand, choice);
  }

  // Reads the history from the game's directory on each call, so a result taken earlier does not
  // show later saves.
  std::vector<storage::HistoryEntry> entries() const {
    return storage::readHistory(storage::GameDirectory(game.prefix())).entries;
  }
  std::vector<std::string> changes() const {
    std::vector<std::string> found;
    for (const storage::HistoryEntry& entry : entries()) found.push_back(changeOf(entry));
    return found;
  }

  test_support::GameDirectory game;
};

TEST_F(MonsterHistoryTest, EachSaveLogsEveryMonsterItChanged) {
  struct Case {
    const char* name;
    std::function<void(MonsterHistoryTest&)> save;
    std::vector<std::string> logged;
  };
  const std::vector<Case> cases{
      {"editor",
       [](MonsterHistoryTest&) {
         // No save key is pressed: the answer y after q is what gets Wolf saved, as number 5 after
         // the four names.
         ordmon_test::runOrdmon(Keys{"a"} + line("Wolf") + Keys{"q"} + line("y"));
       },
       {"screen 1 #5 (none) -> Wolf"}},
      {"set rename",
       [](MonsterHistoryTest& t) {
         t.run("set", {"1", "rename", "2", "Owl"});
       },
       {"set 1 #2 Bat -> Owl"}},
      // The last monster takes the deleted one's place.
      {"set delete",
       [](MonsterHistoryTest& t) {
         t.run("set", {"1", "delete", "2"});
       },
       {"set 1 #2 Bat -> Orc", "set 1 #4 Orc -> (none)"}},
      {"import",
       [](MonsterHistoryTest& t) {
         std::string csv = t.run("export", {}).out;
         // Slime stands in level 1 alone, so the first hit is the right one. Were it not found,
         // replace would throw for a position past the end.
         csv.replace(csv.find("Slime"), 5, "Ooze");
         t.game.write("levels.csv", csv);
         t.run("import", {}, [&t](auto& c) { c.file = (t.game.game() / "levels.csv").string(); });
       },
       {"import 1 #3 Slime -> Ooze"}},
      {"restore",
       [](MonsterHistoryTest& t) {
         // The set gives the restore something to take back. The restore adds an entry of its own
         // and leaves the set's entry in place.
         t.run("set", {"3", "add", "Imp"});
         t.run("restore", {});
       },
       {"set 3 #2 (none) -> Imp", "restore 3 #2 Imp -> (none)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so each case clears the history, the backups and the
    // levels itself. Otherwise entries would pile up, and restore could meet generations of
    // earlier cases. Removing what is not there yet does no harm.
    std::filesystem::remove(game.game() / ".ordwick-history");
    std::filesystem::remove_all(game.game() / "backups");
    ordmon_test::writeLevels(game, fourNames);
    c.save(*this);
    EXPECT_EQ(changes(), c.logged);
    for (const storage::HistoryEntry& entry : entries()) EXPECT_EQ(entry.run.program, "ordmon");
  }
}

TEST_F(MonsterHistoryTest, UndoOfTheRunTakesADeleteBackAndKeepsOtherChangesSince) {
  run("set", {"1", "delete", "2"});
  // The delete logged two entries, number 2 Bat to Orc and number 4 Orc to none; this is the
  // first.
  const std::string deleteId = entries().front().id;
  run("set", {"2", "add", "Troll"});  // another level's change since
  const auto log = run("log", {"1"});
  EXPECT_NE(log.out.find(" set level 1 number 2 \"Bat\" -> \"Orc\"\n"), std::string::npos)
      << log.out;
  EXPECT_EQ(log.out.find("Troll"), std::string::npos);

  // One entry's id, cut to five characters, names the run, and wholeRun takes back the other entry
  // too. Undoing number 2 alone would leave Rat, Bat, Slime without Orc.
  const auto undone = run("undo", {deleteId.substr(0, 5)}, [](auto& c) { c.wholeRun = true; });
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(game.read("monsters.1"), levelFile(fourNames));
  EXPECT_EQ(game.read("monsters.2"), levelFile({"Level2", "Troll"}));
  // An undo is itself logged, as a change made by "undo".
  EXPECT_EQ(changes().back().substr(0, 5), "undo ");
  EXPECT_EQ(run("check", {}).status, 0);
}

TEST_F(MonsterHistoryTest, AMonsterRenamedAgainIsAConflictUnlessForced) {
  run("set", {"1", "rename", "2", "Owl"});
  const std::string first = entries().back().id;
  run("set", {"1", "rename", "2", "Hawk"});
  // The first entry left Owl at number 2, but Hawk stands there now, so undo reports a conflict
  // and returns 1.
  const auto dry = run("undo", {first}, [](auto& c) { c.dryRun = true; });
  EXPECT_EQ(dry.status, 1);
  EXPECT_NE(dry.err.find("monsters.1 number 2 is \"Hawk\" now, not \"Owl\": left as it is"),
            std::string::npos)
      << dry.err;
  // Force puts back the old value of the first entry, Bat, not the Owl that came just before Hawk.
  const auto forced = run("undo", {first}, [](auto& c) { c.force = true; });
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(game.read("monsters.1"), levelFile(fourNames));
}

}  // namespace
