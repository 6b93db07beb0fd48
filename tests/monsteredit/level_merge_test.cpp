// A save of a level that another tool saved since it was loaded: the operator's adds and
// removals made to the list as the file holds it now (mergedLists), and a whole session in
// which a set's add lands between the keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "findings.h"
#include "game_directory.h"
#include "list_rules.h"
#include "monster_check.h"
#include "monster_session.h"
#include "report_output.h"
#include "scripted_terminal.h"

namespace {

using ordmon_test::levelFile;
using ordmon_test::Names;
using ordmon_test::numberedNames;
using test_support::line;
using Keys = std::vector<std::string>;

ordmon::MonsterList listOf(const Names& names) {
  ordmon::MonsterList list;
  for (std::size_t i = 0; i < names.size(); ++i) list.names[i] = names[i];
  list.monsterCount = static_cast<int>(names.size());
  return list;
}

Names namesOf(const ordmon::MonsterList& list) {
  return Names(list.names.begin(), list.names.begin() + list.monsterCount);
}

Names joined(Names names, const Names& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

Names prefixed(const std::string& prefix, int count) {
  Names names;
  for (int i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

// The screen's rows, each without its trailing spaces, joined by spaces: a wrapped line reads
// as one.
std::string joinedRows(const std::string& screen) {
  std::string joined;
  std::size_t start = 0;
  for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
    joined += test_support::withoutTrailingSpaces(screen.substr(start, end - start)) + " ";
  return joined;
}

TEST(MergedListsTest, TheOperatorsChangesAreMadeToTheListAsItIsNow) {
  struct Case {
    const char* what;
    Names base;                   // as loaded
    Names mine;                   // as on the screen
    Names theirs;                 // as the file holds it now
    std::optional<Names> merged;  // none: refused
  };
  const Names thirty = numberedNames(30);
  const Names forty = numberedNames(40);
  const std::vector<Case> cases{
      {"an add goes after theirs",
       {"A", "B"},
       {"A", "B", "C"},
       {"A", "B", "D"},
       Names{"A", "B", "D", "C"}},
      {"a removal is taken out",
       {"A", "B", "C"},
       {"A", "C"},
       {"A", "B", "C", "D"},
       Names{"A", "C", "D"}},
      {"a removal they made too", {"A", "B", "C"}, {"A", "C"}, {"C", "A"}, Names{"C", "A"}},
      // The screen's delete moved the last name into the gap; their order is kept.
      {"a delete by the screen's rule",
       {"A", "B", "C", "D"},
       {"A", "D", "C"},
       {"A", "B", "C", "D", "E"},
       Names{"A", "C", "D", "E"}},
      {"a rename is a removal and an add",
       {"A", "B", "C"},
       {"A", "X", "C"},
       {"A", "B", "C", "D"},
       Names{"A", "C", "D", "X"}},
      {"a rename of a name they removed",
       {"A", "B", "C"},
       {"A", "X", "C"},
       {"A", "C"},
       Names{"A", "C", "X"}},
      {"one of two equal names removed",
       {"Orc", "Orc", "Elf"},
       {"Orc", "Elf"},
       {"Orc", "Imp", "Orc", "Elf"},
       Names{"Imp", "Orc", "Elf"}},
      {"an equal name added", {"Orc"}, {"Orc", "Orc"}, {"Orc", "Imp"}, Names{"Orc", "Imp", "Orc"}},
      {"both removed the same one of two", {"Orc", "Orc"}, {"Orc"}, {"Orc"}, Names{}},
      {"nothing changed on the screen", {"A"}, {"A"}, {"B", "C"}, Names{"B", "C"}},
      {"sixty names at most", forty, joined(forty, prefixed("Mine", 10)),
       joined(forty, prefixed("Theirs", 10)),
       joined(joined(forty, prefixed("Theirs", 10)), prefixed("Mine", 10))},
      {"more than sixty refused", thirty, joined(thirty, prefixed("Mine", 20)),
       joined(thirty, prefixed("Theirs", 20)), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto merged = ordmon::mergedLists(listOf(c.base), listOf(c.mine), listOf(c.theirs));
    ASSERT_EQ(merged.has_value(), c.merged.has_value());
    if (merged) {
      EXPECT_EQ(namesOf(*merged), *c.merged);
    }
  }
}

// The screen loads level 3; while the operator adds Ogre, a set adds Wyvern to the file; the
// operator deletes Goblin and saves. The save keeps Wyvern and says so, and the files check
// clean.
TEST(LevelMergeSessionTest, ASetBetweenTheKeysAndTheOperatorsChangesAreAllSaved) {
  const test_support::GameDirectory game;
  ordmon_test::writeLevels(game, {"Orc"});
  game.write("monsters.3", levelFile({"Goblin", "Troll", "Imp"}));
  const Keys keys = Keys{" ", ">", ">"} + Keys{"a"} + line("Ogre") + Keys{"d"} + line("1") +
                    Keys{"s", " ", "q"} + line("n");
  const std::size_t deleteKey = 3 + 1 + 5;
  const std::size_t afterSave = deleteKey + 4;  // the key for "Press any key"
  std::string shownAfterSave;
  const auto result = test_support::runSession(
      ordmon::runOrdmon, keys,
      {{deleteKey,
        [&] {
          game.write("monsters.3", levelFile({"Goblin", "Troll", "Imp", "Wyvern"}));
        }},
       {afterSave, [&] { shownAfterSave = console::screenText(console::screen()); }}});
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.scriptExhausted);
  // Goblin taken out of the file as it is now, Ogre put after the last.
  EXPECT_EQ(game.read("monsters.3"), levelFile({"Troll", "Imp", "Wyvern", "Ogre"}));
  EXPECT_NE(joinedRows(shownAfterSave)
                .find("monsters.3 changed since it was loaded: your changes were made to it as "
                      "it is now. Press any key"),
            std::string::npos)
      << shownAfterSave;

  cli::ReportOutput output((game.root() / "check.txt").string());
  cli::FindingReport report(output, false, ordmon::monsterFindingKinds);
  ordmon::checkLevelFiles(storage::GameDirectory(game.prefix()), report);
  EXPECT_EQ(report.finish("monsters.1 to monsters.12"), 0) << game.read("../check.txt");
}

}  // namespace
