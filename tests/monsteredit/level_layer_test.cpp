// The level layer on its own: the level a text names, and a save's outcome when the file still
// holds what was loaded and when another tool saved the level meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history.h"
#include "level_file.h"
#include "monster_session.h"

namespace {

using ordmon_test::levelFile;
using ordmon_test::Names;

ordmon::MonsterList listOf(const Names& names) {
  ordmon::MonsterList list;
  for (const std::string& name : names)
    list.names[static_cast<std::size_t>(list.monsterCount++)] = name;
  return list;
}

Names namesOf(const ordmon::MonsterList& list) {
  return {list.names.begin(), list.names.begin() + list.monsterCount};
}

TEST(LevelNamed, TheLevelsAsTheFileNamesWriteThem) {
  struct Case {
    const char* text;
    int level;  // 0: refused
  };
  for (const Case& c : {Case{"1", 1}, Case{"12", 12}, Case{"0", 0}, Case{"13", 0}, Case{"03", 0},
                        Case{"1.0", 0}, Case{"", 0}, Case{"x", 0}, Case{" 3", 0}}) {
    const text::Verdict<int> verdict = ordmon::levelNamed(c.text);
    if (c.level == 0) {
      EXPECT_EQ(verdict.refusal, "No level " + std::string(c.text) + " (1 to 12)") << c.text;
    } else {
      EXPECT_TRUE(verdict.accepted()) << c.text;
      EXPECT_EQ(verdict.stored, c.level) << c.text;
    }
  }
}

// Level 3 is loaded as Rat, Bat; then the file is given `meanwhile` (unless it is empty), and
// the list Bat, Orc (Rat taken out, Orc put in) is saved.
TEST(LevelSave, KeepsWhatAnotherToolSavedMeanwhile) {
  struct Case {
    const char* what;
    std::string meanwhile;
    ordmon::SaveKind kind;
    Names saved;          // what the file holds after the save
    std::string failure;  // empty: saved
  };
  const std::string level3 = levelFile({"Rat", "Bat"});
  const Names fiftyNine = ordmon_test::numberedNames(59);
  const Case cases[] = {
      {"as loaded", "", ordmon::SaveKind::asGiven, {"Bat", "Orc"}, ""},
      {"saved again by another tool, unchanged",
       level3,
       ordmon::SaveKind::asGiven,
       {"Bat", "Orc"},
       ""},
      {"a name added, and the removed one moved",
       levelFile({"Imp", "Bat", "Rat"}),
       ordmon::SaveKind::merged,
       {"Imp", "Bat", "Orc"},
       ""},
      {"the removed name removed there too",
       levelFile({"Bat"}),
       ordmon::SaveKind::merged,
       {"Bat", "Orc"},
       ""},
      {"no longer a level", " 3 \r\nRat\r\n", ordmon::SaveKind::overUnreadable, {"Bat", "Orc"}, ""},
      {"a merge past 60 names",
       levelFile(fiftyNine + Names{"Bat"}),
       ordmon::SaveKind::asGiven,
       {},
       "Not saved: monsters.3 changed since it was loaded, and with your changes it would hold "
       "more than 60 names"},
  };
  for (const Case& c : cases) {
    test_support::GameDirectory dir;
    dir.write("monsters.3", level3);
    const storage::GameDirectory game(dir.prefix());
    const ordmon::LoadedLevel loaded = ordmon::loadLevel(game, 3);
    if (!c.meanwhile.empty()) dir.write("monsters.3", c.meanwhile);
    const ordmon::LevelSave outcome = ordmon::saveLevel(game, loaded, listOf({"Bat", "Orc"}),
                                                        storage::historyRunNow("ordmon", "screen"));
    EXPECT_EQ(outcome.kind, c.kind) << c.what;
    EXPECT_TRUE(outcome.recovered.empty()) << c.what;
    if (!c.failure.empty()) {
      ASSERT_TRUE(outcome.failure) << c.what;
      EXPECT_EQ(outcome.failure->what(), c.failure) << c.what;
      EXPECT_EQ(dir.read("monsters.3"), c.meanwhile) << c.what;
      continue;
    }
    ASSERT_FALSE(outcome.failure) << c.what << ": " << outcome.failure->what();
    EXPECT_EQ(dir.read("monsters.3"), levelFile(c.saved)) << c.what;
    // The outcome is the level as the file holds it: the next save starts from it.
    EXPECT_EQ(outcome.saved.level, 3) << c.what;
    EXPECT_EQ(namesOf(outcome.saved.names), c.saved) << c.what;
    EXPECT_EQ(outcome.saved.bytes, levelFile(c.saved)) << c.what;
  }
}

}  // namespace
