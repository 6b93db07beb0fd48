// The editor's commands over whole sessions: what each leaves in the level file, and when
// the save question is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard.h"
#include "monster_session.h"
#include "scripted_terminal.h"

namespace {

using ordmon_test::levelFile;
using ordmon_test::Names;
using ordmon_test::numberedNames;
using ordmon_test::runOrdmon;
using test_support::line;
using Keys = std::vector<std::string>;

// The helpers below take their list by value, so a test that derives an expected list from these
// constants works on a copy and the next case starts from the same names.
const Names fourNames{"Alpha", "Beta", "Gamma", "Delta"};
// Five entries leave room for the fractional answers: 2.5, 3.5 and 4.6 each land on an entry,
// while 5.2 lies just past the count.
const Names fiveNames{"A", "B", "C", "D", "E"};

Names withLast(Names names, const std::string& name) {
  names.push_back(name);
  return names;
}

// `entry` counts from 1, as on the screen, so entry 3 is names[2]. There is no range check:
// `entry` must lie between 1 and the size of the list.
Names withEntry(Names names, int entry, const std::string& name) {
  names[entry - 1] = name;
  return names;
}

// `before` is written as the level file and `keys` is typed without the final q. There is no
// separate flag for whether the save question is due: the loop finds that out by comparing
// `before` with `after`.
struct ListCase {
  const char* what;
  Names before;
  Keys keys;
  Names after;  // equal to `before` when the list must be left unchanged
};

// Each case runs its keys, then q: a changed list must bring the save question (answered y)
// and be written as `after`; an unchanged one must quit at once, leaving the file alone.
TEST(OrdmonCommands, ChangesToTheList) {
  const Names sixty = numberedNames(60);
  const Names fiftyNine = numberedNames(59);
  // The two characters of the colour code count towards the length, so this name is exactly 15
  // long. An edit accepts it, while the 16 characters of the next name leave the entry as it was.
  const std::string fifteen = "`4Fifteen chars";
  const std::string sixteen = "Sixteen chars ok";
  // A delete moves the last name into the freed place instead of closing the gap: deleting 2 from
  // Alpha, Beta, Gamma, Delta gives Alpha, Delta, Gamma. Fractions go to the nearest entry and
  // halves to the even one, so 2.5 picks 2, 3.5 picks 4 and 0.5 becomes 0, which cancels, while
  // 0.6 picks 1. The upper limit holds for the number as typed: 5.2 is refused with five names
  // although it would round to 5. A list stays between 1 and 60 names, so a delete from one name
  // and an add to sixty change nothing.
  const std::vector<ListCase> cases{
      {"add", fourNames, Keys{"a"} + line("Epsilon"), withLast(fourNames, "Epsilon")},
      {"add by upper-case A", fourNames, Keys{"A"} + line("Epsilon"),
       withLast(fourNames, "Epsilon")},
      {"add keeps colour codes", fourNames, Keys{"a"} + line("`4Orc"),
       withLast(fourNames, "`4Orc")},
      {"add with an empty answer", fourNames, Keys{"a"} + line(""), fourNames},
      {"add to 59 names", fiftyNine, Keys{"a"} + line("Last"), withLast(fiftyNine, "Last")},
      {"add to 60 names", sixty, Keys{"a"} + line("Extra"), sixty},
      {"add to one name", {"Solo"}, Keys{"a"} + line("Duo"), {"Solo", "Duo"}},
      {"delete 2", fourNames, Keys{"d"} + line("2"), {"Alpha", "Delta", "Gamma"}},
      {"delete the last", fourNames, Keys{"d"} + line("4"), {"Alpha", "Beta", "Gamma"}},
      {"delete 0", fourNames, Keys{"d"} + line("0"), fourNames},
      {"delete with an empty answer", fourNames, Keys{"d"} + line(""), fourNames},
      {"delete past the count", fourNames, Keys{"d"} + line("5"), fourNames},
      {"delete -1", fourNames, Keys{"d"} + line("-1"), fourNames},
      {"delete 0.5", fourNames, Keys{"d"} + line("0.5"), fourNames},
      {"delete 0.6", fourNames, Keys{"d"} + line("0.6"), {"Delta", "Beta", "Gamma"}},
      {"delete 2.5 picks 2", fiveNames, Keys{"d"} + line("2.5"), {"A", "E", "C", "D"}},
      {"delete 3.5 picks 4", fiveNames, Keys{"d"} + line("3.5"), {"A", "B", "C", "E"}},
      {"delete 4.6 picks 5", fiveNames, Keys{"d"} + line("4.6"), {"A", "B", "C", "D"}},
      {"delete 5.2", fiveNames, Keys{"d"} + line("5.2"), fiveNames},
      {"delete from one name", {"Solo"}, Keys{"d"} + line("1"), {"Solo"}},
      {"delete the first of 60", sixty, Keys{"d"} + line("1"),
       withEntry(numberedNames(59), 1, "Name60")},
      {"edit", fourNames, Keys{"e"} + line("3") + line("Ogre"), withEntry(fourNames, 3, "Ogre")},
      {"edit 2.5 picks 2", fiveNames, Keys{"e"} + line("2.5") + line("X"),
       withEntry(fiveNames, 2, "X")},
      {"edit 3.5 picks 4", fiveNames, Keys{"e"} + line("3.5") + line("X"),
       withEntry(fiveNames, 4, "X")},
      {"edit 4.6 picks 5", fiveNames, Keys{"e"} + line("4.6") + line("X"),
       withEntry(fiveNames, 5, "X")},
      // Refused numbers end the command without the name prompt.
      {"edit 5.2", fiveNames, Keys{"e"} + line("5.2"), fiveNames},
      {"edit 0", fiveNames, Keys{"e"} + line("0"), fiveNames},
      {"edit 0.5", fiveNames, Keys{"e"} + line("0.5"), fiveNames},
      {"edit with 15 characters", fourNames, Keys{"e"} + line("1") + line(fifteen),
       withEntry(fourNames, 1, fifteen)},
      {"edit with 16 characters", fourNames, Keys{"e"} + line("1") + line(sixteen), fourNames},
      {"edit with an empty name", fourNames, Keys{"e"} + line("1") + line(""), fourNames},
      {"edit the 60th", sixty, Keys{"e"} + line("60") + line("Final"),
       withEntry(sixty, 60, "Final")},
      {"edit one name", {"Solo"}, Keys{"E"} + line("1") + line("Alone"), {"Alone"}},
      {"delete then add reuses the freed entry",
       fourNames,
       Keys{"d"} + line("1") + Keys{"a"} + line("New"),
       {"Delta", "Beta", "Gamma", "New"}},
      {"unknown keys keep unsaved changes", fourNames,
       Keys{"a"} + line("Orc") + Keys{"x", console::extendedKey(0x48)}, withLast(fourNames, "Orc")},
  };
  for (const ListCase& c : cases) {
    test_support::GameDirectory game;
    ordmon_test::writeLevels(game, c.before);
    const bool changed = c.after != c.before;
    // The answer is scripted only when the question is due, which lets the checks below catch both
    // mistakes: an unexpected question runs out of keys, and a missing one leaves the y unread.
    const Keys keys = c.keys + Keys{"q"} + (changed ? line("y") : Keys{});
    const auto result = runOrdmon(keys);
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_FALSE(result.scriptExhausted) << c.what;
    EXPECT_EQ(test_support::keysLeft(), 0u) << c.what;
    EXPECT_EQ(game.read("monsters.1"), levelFile(c.after)) << c.what;
  }
}

// The refusals are shown above the prompt, which is still asked.
TEST(OrdmonCommands, RefusalsShowAboveThePrompt) {
  // `keys` stops short of answering, so the run ends while `prompt` is still waiting on the
  // screen. Each `prompt` ends in a space, which the check of row 24 relies on.
  struct Case {
    Names names;
    Keys keys;
    const char* message;
    const char* prompt;
  };
  for (const Case& c : {
           Case{numberedNames(60), Keys{"a"}, "Can't have that many monsters, yet.",
                "What is the new monsters name (enter to cancel)? "},
           Case{{"Solo"},
                Keys{"d"},
                "Must have at least one monster in the file.",
                "What is the number of the monster to delete (0 to cancel)? "},
       }) {
    test_support::GameDirectory game;
    ordmon_test::writeLevels(game, c.names);
    const auto result = runOrdmon(c.keys);
    // Running out of keys is the expected end here. It shows that the editor was waiting for an
    // answer after the refusal and had not gone back or quit.
    ASSERT_TRUE(result.scriptExhausted) << c.message;
    const std::string& screen = result.screen;
    const auto message = screen.find(c.message);
    const auto prompt = screen.find(c.prompt);
    ASSERT_NE(message, std::string::npos) << screen;
    ASSERT_NE(prompt, std::string::npos) << screen;
    EXPECT_LT(message, prompt) << screen;
    // The row text comes back without trailing blanks, so the prompt's closing space is cut off
    // before comparing.
    EXPECT_EQ(ordmon_test::row(24),
              std::string(c.prompt).substr(0, std::string(c.prompt).size() - 1));
  }
}

TEST(OrdmonCommands, SaveQuestionAnswers) {
  struct Case {
    const char* answer;
    bool saves;
  };
  // Case and surrounding spaces do not matter, but the answer must be the single letter: "yes"
  // counts as a no, as does an empty line.
  for (const Case& c : {Case{"y", true}, Case{"Y", true}, Case{" y ", true}, Case{"yes", false},
                        Case{"", false}, Case{"n", false}}) {
    test_support::GameDirectory game;
    ordmon_test::writeLevels(game, fourNames);
    const auto result = runOrdmon(Keys{"a"} + line("Orc") + Keys{"q"} + line(c.answer));
    EXPECT_EQ(result.status, 0) << c.answer;
    // Nothing may be left over, so even a refused answer is read as a whole line and the question
    // is not asked twice.
    EXPECT_EQ(test_support::keysLeft(), 0u) << c.answer;
    EXPECT_EQ(game.read("monsters.1"), levelFile(c.saves ? withLast(fourNames, "Orc") : fourNames))
        << c.answer;
  }
}

TEST(OrdmonCommands, SaveQuestionShowsItsMessageAndPrompt) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, fourNames);
  // A level key brings the question just as q does. The script ends there, so the question is
  // still on the screen when the rows are read.
  const auto result = runOrdmon(Keys{"a"} + line("Orc") + Keys{">"});
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_NE(result.screen.find("This File has changed."), std::string::npos) << result.screen;
  EXPECT_EQ(ordmon_test::row(24), "Do you wish to save changes (y/n)?");
}

// Saving does not clear the change flag: the next level key still asks. The answer clears it,
// so quitting later asks nothing, and the unsaved level is reloaded from its file.
TEST(OrdmonCommands, SaveKeepsTheQuestionForTheNextLevelKey) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, fourNames);
  // Step by step: Orc is added and saved, > still asks and n moves on to level 2, Imp is added
  // there, < asks again and n drops it, and q leaves from level 1 without a question.
  const Keys keys = Keys{"a"} + line("Orc") + Keys{"s", ">"} + line("n") + Keys{"a"} + line("Imp") +
                    Keys{"<"} + line("n") + Keys{"q"};
  const auto result = runOrdmon(keys);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test_support::keysLeft(), 0u);
  // Orc is in the file because of the s key; the n given afterwards does not take it back.
  EXPECT_EQ(game.read("monsters.1"), levelFile(withLast(fourNames, "Orc")));
  EXPECT_EQ(game.read("monsters.2"), levelFile({"Level2"}));
  // These rows come from the second load of level 1, so Orc in row 5 was read back from the file.
  EXPECT_EQ(ordmon_test::row(1), " 1   Alpha");
  EXPECT_EQ(ordmon_test::row(5), " 5   Orc");
}

// The change flag lives across levels, and the save writes the file last loaded.
TEST(OrdmonCommands, SaveWritesTheLevelOnScreen) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, fourNames);
  // From level 1, < wraps round to level 12, where Wyrm is added. The y at > has to write the list
  // before the level changes, or it would end up in monsters.1. The last q gets no answer, as the
  // save has settled the change.
  const auto result = runOrdmon(Keys{"<", "a"} + line("Wyrm") + Keys{">"} + line("y") + Keys{"q"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(game.read("monsters.12"), levelFile({"Level12", "Wyrm"}));
  EXPECT_EQ(game.read("monsters.1"), levelFile(fourNames));
}

TEST(OrdmonCommands, UpperCaseQQuits) {
  test_support::GameDirectory game;
  ordmon_test::writeLevels(game, fourNames);
  const auto result = runOrdmon(Keys{"a"} + line("Orc") + Keys{"Q"} + line("Y"));
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.scriptExhausted);
  EXPECT_EQ(game.read("monsters.1"), levelFile(withLast(fourNames, "Orc")));
}

}  // namespace
