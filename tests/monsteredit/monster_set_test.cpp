// ordmon set on a small game: the editor's list rules without the screen, the level saved
// after the backups, a refusal or a dry run that writes nothing.
#include "monster_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "fatal_error.h"
#include "level_file.h"
#include "list_rules.h"
#include "monster_session.h"
#include "session.h"

namespace {

// Stores each name at the current monsterCount and then advances it, so the count ends equal to
// the number of names given. The names must fit in the list's fixed room, since the helper checks
// no limit itself.
ordmon::MonsterList listOf(const std::vector<std::string>& names) {
  ordmon::MonsterList list;
  for (const std::string& name : names)
    list.names[static_cast<std::size_t>(list.monsterCount++)] = name;
  return list;
}

// Copies the first monsterCount entries, so whatever stands in the slots past the count cannot
// make a comparison fail.
std::vector<std::string> namesOf(const ordmon::MonsterList& list) {
  return {list.names.begin(), list.names.begin() + list.monsterCount};
}

TEST(MonsterListRules, ChangeTheListOrSayWhyNot) {
  // A full list is made by its count alone; the names keep their default value, because the
  // refusal under test speaks of how many monsters there are and not of what they are called.
  ordmon::MonsterList full;
  full.monsterCount = ordmon::maxMonsters;
  struct Case {
    const char* what;
    ordmon::MonsterList list;
    // The lambdas capture nothing, so they convert to this plain function pointer. Their auto&
    // parameter becomes a const list, so a rule cannot change its input and has to hand back the
    // new list in the verdict.
    ordmon::ListVerdict (*change)(const ordmon::MonsterList&);
    std::vector<std::string> after;  // when accepted
    std::string refusal;             // empty: accepted
  };
  // Deleting entry 1 of Rat, Bat, Orc gives Orc, Bat: the last name fills the gap and the rest
  // keep their numbers. A half goes to the even neighbour: 2.5 deletes entry 2, while 0.5 becomes
  // 0, which lies outside 1 to 2 and is refused.
  const Case cases[] = {
      {"add",
       listOf({"Rat"}),
       [](auto& l) { return ordmon::addMonster(l, "Bat"); },
       {"Rat", "Bat"},
       ""},
      {"add an empty name",
       listOf({"Rat"}),
       [](auto& l) { return ordmon::addMonster(l, ""); },
       {},
       "An empty name adds nothing."},
      {"add to a full list",
       full,
       [](auto& l) { return ordmon::addMonster(l, "Bat"); },
       {},
       "Can't have that many monsters, yet."},
      {"delete: the last takes its place",
       listOf({"Rat", "Bat", "Orc"}),
       [](auto& l) { return ordmon::deleteMonster(l, 1); },
       {"Orc", "Bat"},
       ""},
      {"delete 2.5 rounds to 2",
       listOf({"Rat", "Bat", "Orc"}),
       [](auto& l) { return ordmon::deleteMonster(l, 2.5F); },
       {"Rat", "Orc"},
       ""},
      {"delete 0.5 picks nothing",
       listOf({"Rat", "Bat"}),
       [](auto& l) { return ordmon::deleteMonster(l, 0.5F); },
       {},
       "There is no monster of that number (1 to 2)."},
      {"delete the only one",
       listOf({"Rat"}),
       [](auto& l) { return ordmon::deleteMonster(l, 1); },
       {},
       "Must have at least one monster in the file."},
      {"rename",
       listOf({"Rat", "Bat"}),
       [](auto& l) { return ordmon::renameMonster(l, 2, "`4Vampire"); },
       {"Rat", "`4Vampire"},
       ""},
      {"rename to 16 characters",
       listOf({"Rat"}),
       [](auto& l) { return ordmon::renameMonster(l, 1, "Sixteen letters!"); },
       {},
       "A monster's new name has 1 to 15 characters."},
      {"rename past the end",
       listOf({"Rat"}),
       [](auto& l) { return ordmon::renameMonster(l, 2, "Bat"); },
       {},
       "There is no monster of that number (1 to 1)."},
  };
  for (const Case& c : cases) {
    const ordmon::ListVerdict verdict = c.change(c.list);
    // The refusal is compared for accepted cases too, where it must be empty. A rule that wrongly
    // refuses therefore fails here, even though the list comparison below is then skipped.
    EXPECT_EQ(verdict.refusal, c.refusal) << c.what;
    if (verdict.accepted()) {
      EXPECT_EQ(namesOf(verdict.stored), c.after) << c.what;
    }
  }
}

// GoogleTest builds a new fixture object for each test, so a test starts from its own game
// directory and freshly written levels.
class MonsterSetTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  // The form of a level file: the count with a space on both sides, then one name a line, with CR
  // LF endings. Two monsters leave room to delete one without meeting the rule that one must
  // remain.
  const std::string level3 = " 2 \r\nRat\r\nBat\r\n";
  void SetUp() override {
    for (int level = 1; level <= 12; ++level)
      dir.write("monsters." + std::to_string(level), level == 3 ? level3 : " 1 \r\nOrc\r\n");
  }
  struct Run {
    int status;
    std::string errors;  // standard error
  };
  // Runs the command through runSet, so the tests see the exit status and error text that the
  // operator would get. Standard output is captured as well, and its capture has to be ended after
  // the command although the text is dropped: GoogleTest allows one capture of a stream at a time,
  // so the next run would fail otherwise.
  Run run(const std::vector<std::string>& arguments, bool dryRun = false) {
    cli::CommandLineChoice choice;
    choice.arguments = arguments;
    choice.dryRun = dryRun;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const storage::GameDirectory game(dir.prefix());
    const int status = ordmon::runSet({choice, game, ordmon::monsterFiles, "set"});
    testing::internal::GetCapturedStdout();
    return {status, testing::internal::GetCapturedStderr()};
  }
};

TEST_F(MonsterSetTest, TheChangedLevelIsSavedAfterTheBackups) {
  // Two names in one call raise the count from 2 to 4. The accented letter arrives as two UTF-8
  // bytes and is saved as the single code page 437 byte 0x82.
  EXPECT_EQ(run({"3", "add", "Sea Serpent", "\xc3\xa9lan"}).status, 0);
  EXPECT_EQ(dir.read("monsters.3"), " 4 \r\nRat\r\nBat\r\nSea Serpent\r\n\x82lan\r\n");
  // The copy beside the level holds the bytes from before the change, which shows that it was
  // taken before the new level was written.
  EXPECT_EQ(dir.read("monsters.3a"), level3);
  EXPECT_TRUE(dir.exists("backups"));
  // These runs build on the level saved above. After the rename, entry 2 of the four is Bat;
  // deleting it moves the last name, the accented one, into its place and leaves Sea Serpent
  // third.
  EXPECT_EQ(run({"3", "rename", "1", "Giant Rat"}).status, 0);
  EXPECT_EQ(run({"3", "delete", "2"}).status, 0);
  EXPECT_EQ(dir.read("monsters.3"), " 3 \r\nGiant Rat\r\n\x82lan\r\nSea Serpent\r\n");
}

// The values are taken all or none, and every one refused is named, each on a line of its own.
TEST_F(MonsterSetTest, EveryRefusalIsNamedAndNothingIsWritten) {
  // 59 names leave room for exactly one more. Adding three to this level accepts the first and
  // refuses the other two, and the unchanged file at the end shows that the accepted one was not
  // saved either.
  const std::string level5 = ordmon_test::levelFile(ordmon_test::numberedNames(59));
  dir.write("monsters.5", level5);
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const std::string euro = "\xe2\x82\xac";  // no glyph of code page 437
  const Case cases[] = {
      {{"3", "add", "Ogre", ""}, "ordmon set: An empty name adds nothing.\n"},
      {{"3", "rename", "1", "A name far too long"},
       "ordmon set: A monster's new name has 1 to 15 characters.\n"},
      {{"3", "delete", "two"}, "ordmon set: two: Not a number.\n"},
      {{"3", "add", "", "Ogre", euro + "uro"},
       "ordmon set: An empty name adds nothing.\n"
       "ordmon set: " +
           euro + "uro: holds a character that code page 437 has no glyph for\n"},
      {{"3", "rename", "x", euro},
       "ordmon set: x: Not a number.\n"
       "ordmon set: " +
           euro + ": holds a character that code page 437 has no glyph for\n"},
      // The 60th name is taken; the two after it are refused, each by its name.
      {{"5", "add", "Last", "Extra", "More"},
       "ordmon set: Extra: Can't have that many monsters, yet.\n"
       "ordmon set: More: Can't have that many monsters, yet.\n"},
  };
  for (const Case& c : cases) {
    const Run refused = run(c.arguments);
    // Status 1 means that values were refused. An error that stops the command gives 2, as the
    // last test here expects.
    EXPECT_EQ(refused.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(refused.errors, c.errors) << testing::PrintToString(c.arguments);
  }
  // The same kind of change with a good name succeeds as a dry run. The checks that follow thus
  // cover the refused runs and this one together: neither may leave a changed level, a copy or a
  // backups directory.
  EXPECT_EQ(run({"3", "add", "Ogre"}, true).status, 0);
  EXPECT_EQ(dir.read("monsters.3"), level3);
  EXPECT_EQ(dir.read("monsters.5"), level5);
  EXPECT_FALSE(dir.exists("monsters.3a"));
  EXPECT_FALSE(dir.exists("backups"));
}

// A name is taken exactly when the editor's question could have given it: typed as it is, its
// line read as one item gives back this very name. Every name taken reads back from the saved
// level as it was given.
TEST_F(MonsterSetTest, ANameIsTakenWhenTheEditorsQuestionCouldHaveGivenIt) {
  struct Case {
    std::string operation;  // add, or rename of entry 1
    std::string name;       // in UTF-8
    std::string refusal;    // a part of the refusal; empty: taken
  };
  // It has a glyph, so it can be converted, but the byte it becomes is a control character, and
  // that is why it is refused.
  const std::string smile = "\xe2\x98\xba";  // the glyph of the CP437 byte 1
  // The bounds are met from both sides: 15 and 16 characters for a rename, 255 and 256 for an add.
  // Colour codes take up room like other text: eight codes of two characters make 16, one too many
  // for a rename.
  const Case cases[] = {
      {"add", "Sea Serpent", ""},
      {"add", "b\"x", ""},  // a double quote inside a name typed bare is kept
      {"add", "\"", "begins with a double quote"},
      {"add", "\"Orc\"", "begins with a double quote"},
      {"add", "b,\"x", "holds a comma"},
      {"rename", "Orc, Jr", "holds a comma"},
      {"add", " Imp", "begins with a space"},
      {"rename", "Imp ", "ends with a space"},
      {"add", smile + "Imp", "control character"},
      {"rename", "Fifteen letter!", ""},
      {"rename", "Sixteen letters!", "1 to 15 characters"},
      {"add", "Sixteen letters!", ""},  // the add question has no such bound
      {"add", std::string(255, 'x'), ""},
      {"add", std::string(256, 'x'), "longer than the 255 characters"},
      {"rename", "`4Vampire`0", ""},  // colour codes count as typed
      {"rename", "`1`2`3`4`5`6`7`8", "1 to 15 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation + " " + testing::PrintToString(c.name));
    // The level is written anew for each case, since a taken name changes the file; entry 1 is
    // thus Rat again.
    dir.write("monsters.3", level3);
    const std::vector<std::string> arguments =
        c.operation == "add" ? std::vector<std::string>{"3", "add", c.name}
                             : std::vector<std::string>{"3", "rename", "1", c.name};
    const Run result = run(arguments);
    if (!c.refusal.empty()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.errors.find(c.refusal), std::string::npos) << result.errors;
      EXPECT_EQ(dir.read("monsters.3"), level3);
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.errors;
    // Reading back through loadLevel checks the saved bytes and their conversion together. An
    // added name is the last entry and a renamed one is the first.
    const ordmon::LoadedLevel saved = ordmon::loadLevel(storage::GameDirectory(dir.prefix()), 3);
    const std::vector<std::string> names = namesOf(saved.names);
    EXPECT_EQ(c.operation == "add" ? names.back() : names.front(), c.name);
  }
}

TEST_F(MonsterSetTest, ArgumentsThatAreNoChangeAreErrors) {
  const std::vector<std::string> cases[] = {
      {"3"},        {"13", "add", "Ogre"}, {"03", "add", "Ogre"}, {"3", "frob", "1"},
      {"3", "add"}, {"3", "delete"},       {"3", "rename", "1"},  {"3", "delete", "1", "2"},
  };
  const storage::GameDirectory game(dir.prefix());
  // changeLevel is called directly, because runSet would turn the error into a status and a line
  // of text. A level with a leading zero is refused like one out of range, and so is a second
  // number after delete.
  for (const auto& arguments : cases)
    EXPECT_THROW(ordmon::changeLevel(game, arguments), base::FatalError)
        << testing::PrintToString(arguments);
}

// An error that stops set is one line too: the arguments' fault, or the file's, named once.
TEST_F(MonsterSetTest, AnErrorIsOneLineInPlainWords) {
  std::filesystem::remove(dir.file("monsters.4"));
  // One name more than the 60 a level may hold, so the level cannot even be loaded for the delete
  // that would bring it back to 60.
  dir.write("monsters.6", ordmon_test::levelFile(ordmon_test::numberedNames(61)));
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const Case cases[] = {
      {{"13", "add", "Ogre"},
       "ordmon set: No level 13 (1 to 12): give LEVEL add NAME..., LEVEL delete NUMBER or LEVEL "
       "rename NUMBER NAME\n"},
      {{"4", "add", "Ogre"}, "ordmon set: " + dir.prefix() + "monsters.4: File not found\n"},
      {{"6", "delete", "1"}, "ordmon set: Too many monsters in " + dir.prefix() + "monsters.6\n"},
  };
  for (const Case& c : cases) {
    const Run stopped = run(c.arguments);
    EXPECT_EQ(stopped.status, 2) << testing::PrintToString(c.arguments);
    EXPECT_EQ(stopped.errors, c.errors) << testing::PrintToString(c.arguments);
  }
}

}  // namespace
