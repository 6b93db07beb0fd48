// namelist.dat: loading lines into entries, and the edit screen's save renaming and deleting
// entries, also with the game changing the file meanwhile.
#include "namelist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "files.h"
#include "history.h"
#include "player_file.h"
#include "player_records.h"
#include "record_visit.h"
#include "save_player.h"
#include "scripted_terminal.h"
#include "session.h"
#include "show_save.h"

namespace {

std::vector<std::pair<std::string, std::string>> entriesOf(const ordedit::NameList& list) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& e : list.entries) entries.emplace_back(e.bbsName, e.alias);
  return entries;
}

class NameListTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  storage::GameDirectory game;
  ordedit::NameList list;
  void SetUp() override {
    game = storage::GameDirectory(dir.prefix());
    console::resetConsole();
  }
  // The list loaded from `bytes`, beside a players.dat with a record for each alias in it.
  void load(const std::string& bytes) {
    dir.write("namelist.dat", bytes);
    list = ordedit::loadNameList(game);
    std::string records;
    for (const auto& entry : list.entries) {
      if (entry.alias.empty()) continue;
      test_support::PlayerFields fields;
      fields.alias = entry.alias;
      records += test_support::playerRecordBytes(fields);
    }
    dir.write("players.dat", records);
  }
  // The edit screen's save of entry `entry` under the alias `alias` (DELETED2 deletes it): the
  // name list's change and the record, as one save, and what the screen shows of it.
  void saveAlias(int entry, const std::string& alias) {
    auto found = ordedit::findRecord(game, list.entries.at(entry - 1).alias);
    ASSERT_TRUE(found);
    ordedit::RecordVisit visit = ordedit::visitOf(std::move(*found));
    visit.edited.alias = alias;
    visit.aliasChanged = true;
    ordedit::showSaveOutcome(ordedit::saveActivePlayer(game, list, entry, visit,
                                                       storage::historyRunNow("ordedit", "screen")),
                             visit);
  }
};

TEST_F(NameListTest, EachLineSplitsAtItsFirstTilde) {
  struct Case {
    std::string line, bbsName, alias;
  };
  const std::vector<Case> cases{
      {"John Smith ~Johnny", "John Smith", "Johnny"},
      {"Bob ~Al~x", "Bob", "Al~x"},
      {"Bob  ~Al", "Bob ", "Al"},
      {"Bob~Al", "Bo", "Al"},
      {"B~Al", "", "Al"},
      {"~Al", "", "Al"},
      {"No tilde here", "No tilde here", ""},
      {"", "", ""},
      {"`4Red ~`5Al", "`4Red", "`5Al"},
  };
  std::string bytes;
  for (const auto& c : cases) bytes += c.line + "\r\n";
  load(bytes);
  EXPECT_EQ(list.loadedBytes, bytes);
  ASSERT_EQ(list.nameCount(), static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(list.entries[i].bbsName, cases[i].bbsName) << cases[i].line;
    EXPECT_EQ(list.entries[i].alias, cases[i].alias) << cases[i].line;
  }
}

TEST_F(NameListTest, EmptyFileIsAnEmptyListAndMissingFileStops) {
  load("");
  EXPECT_EQ(list.nameCount(), 0);
  std::filesystem::remove(dir.game() / "namelist.dat");
  try {
    list = ordedit::loadNameList(game);
    ADD_FAILURE();
  } catch (const base::FatalError& error) {
    EXPECT_STREQ(error.what(), "File not found");
  }
}

TEST_F(NameListTest, RewriteGivesBackTheFileLineForLineBeyondFiftyLines) {
  std::string bytes = "Bob  ~Al\r\n";
  for (int i = 1; i <= 59; ++i)
    bytes += "Player " + std::to_string(i) + " ~Alias" + std::to_string(i) + "\r\n";
  load(bytes + "Player 60 ~Alias60\r\n");
  EXPECT_EQ(list.nameCount(), 61);
  saveAlias(61, "Last");
  EXPECT_EQ(dir.read("namelist.dat"), bytes + "Player 60 ~Last\r\n");
  list = ordedit::loadNameList(game);
  EXPECT_EQ(list.nameCount(), 61);
  EXPECT_EQ(list.entries[60].alias, "Last");
}

TEST_F(NameListTest, RenameChangesOnlyThatAlias) {
  load("Ann ~A\r\nBob ~B\r\nCy ~C\r\n");
  namespace fs = std::filesystem;
  fs::permissions(dir.game() / "namelist.dat",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  saveAlias(2, "Bobby");
  EXPECT_EQ(dir.read("namelist.dat"), "Ann ~A\r\nBob ~Bobby\r\nCy ~C\r\n");
  EXPECT_EQ(fs::status(dir.game() / "namelist.dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(list.entries[1].alias, "Bobby");
  EXPECT_EQ(list.loadedBytes, dir.read("namelist.dat"));
}

// An alias typed in double quotes may hold a comma: its line is written in quotes and reads back
// as the same entry, where a bare line would split into two.
TEST_F(NameListTest, AnAliasWithACommaReadsBackWhole) {
  load("Ann ~A\r\nBob ~B\r\n");
  saveAlias(2, "Al, the Bold");
  EXPECT_EQ(dir.read("namelist.dat"), "Ann ~A\r\n\"Bob ~Al, the Bold\"\r\n");
  list = ordedit::loadNameList(game);
  EXPECT_EQ(entriesOf(list), (std::vector<std::pair<std::string, std::string>>{
                                 {"Ann", "A"}, {"Bob", "Al, the Bold"}}));
}

TEST_F(NameListTest, RemoveMovesTheLastEntryIntoThePlace) {
  struct Case {
    int removed;
    std::string before, after;
  };
  for (const Case& c : {Case{1, "Ann ~A\r\nBob ~B\r\nCy ~C\r\n", "Cy ~C\r\nBob ~B\r\n"},
                        Case{3, "Ann ~A\r\nBob ~B\r\nCy ~C\r\n", "Ann ~A\r\nBob ~B\r\n"},
                        Case{1, "Ann ~A\r\n", ""}}) {
    load(c.before);
    saveAlias(c.removed, "DELETED2");
    EXPECT_EQ(dir.read("namelist.dat"), c.after) << c.before << c.removed;
    EXPECT_EQ(list.loadedBytes, c.after);
  }
}

TEST_F(NameListTest, LinesTheGameAddedAfterLoadingAreKept) {
  load("Ann ~A\r\nBob ~B\r\n");
  dir.write("namelist.dat", "Ann ~A\r\nBob ~B\r\nNew ~N\r\n");
  saveAlias(1, "Annie");
  EXPECT_EQ(dir.read("namelist.dat"), "Ann ~Annie\r\nBob ~B\r\nNew ~N\r\n");
  EXPECT_EQ(list.nameCount(), 3);

  load("Ann ~A\r\nBob ~B\r\n");
  dir.write("namelist.dat", "Ann ~A\r\nBob ~B\r\nNew ~N\r\n");
  saveAlias(1, "DELETED2");
  EXPECT_EQ(dir.read("namelist.dat"), "New ~N\r\nBob ~B\r\n");
  EXPECT_EQ(entriesOf(list),
            (std::vector<std::pair<std::string, std::string>>{{"New", "N"}, {"Bob", "B"}}));
}

// The end-of-file mark ends the list, but what follows it (lines the game appended past a
// name holding the byte) survives a rewrite.
TEST_F(NameListTest, RewriteKeepsEverythingFromTheEndOfFileMarkOn) {
  load("Ann ~A\r\nBob\x1a ~B\r\nCy ~C\r\n");
  EXPECT_EQ(list.nameCount(), 2);
  saveAlias(1, "Annie");
  EXPECT_EQ(dir.read("namelist.dat"), "Ann ~Annie\r\nBob ~\r\n\x1a ~B\r\nCy ~C\r\n");
  EXPECT_EQ(list.loadedBytes, "Ann ~Annie\r\nBob ~\r\n");
}

// The game rewrote the list (not only appended to it) since it was loaded, and the new file
// ends in a mark with lines after it: the rename goes into the fresh list, and the tail stays.
TEST_F(NameListTest, ATailFromTheMarkOnSurvivesARenameInAListTheGameRewrote) {
  load("Ann ~A\r\nBob ~B\r\n");
  dir.write("namelist.dat", "Bob ~B\r\nAnn ~A\r\nCy\x1a ~C\r\nDi ~D\r\n");
  saveAlias(1, "Annie");
  EXPECT_EQ(dir.read("namelist.dat"), "Bob ~B\r\nAnn ~Annie\r\nCy ~\r\n\x1a ~C\r\nDi ~D\r\n");
}

TEST_F(NameListTest, EditedEntryIsFoundByItsNamesWhenTheGameMovedIt) {
  load("Ann ~A\r\nBob ~B\r\nCy ~C\r\n");
  dir.write("namelist.dat", "Bob ~B\r\nCy ~C\r\nDi ~D\r\n");
  saveAlias(2, "Bobby");
  EXPECT_EQ(dir.read("namelist.dat"), "Bob ~Bobby\r\nCy ~C\r\nDi ~D\r\n");
}

TEST_F(NameListTest, EditedEntryGoneFromTheFileLeavesItAloneAndTellsTheOperator) {
  load("Ann ~A\r\nBob ~B\r\n");
  const std::string gameWrote = "Ann ~A\r\nCy ~C\r\n";
  dir.write("namelist.dat", gameWrote);
  test_support::setScript({" "});
  saveAlias(2, "DELETED2");
  EXPECT_EQ(dir.read("namelist.dat"), gameWrote);
  EXPECT_EQ(test_support::keysLeft(), 0u);  // the message waited for a key
  const std::string screen = console::screenText(console::screen());
  EXPECT_NE(screen.find("Bob ~B is no longer in it"), std::string::npos) << screen;
  // The list in memory is the file's again.
  EXPECT_EQ(entriesOf(list),
            (std::vector<std::pair<std::string, std::string>>{{"Ann", "A"}, {"Cy", "C"}}));
}

// The message breaks between words: with a long name no row of it ends inside a word.
TEST_F(NameListTest, TheMessageAboutAGoneEntryBreaksBetweenWords) {
  load("Ann ~A\r\nBartholomew Featherstonehaugh ~Featherfoot\r\n");
  dir.write("namelist.dat", "Ann ~A\r\n");
  test_support::setScript({" "});
  saveAlias(2, "DELETED2");
  EXPECT_EQ(test_support::row(1),
            "The game has changed the name list and Bartholomew Featherstonehaugh");
  EXPECT_EQ(test_support::row(2), "~Featherfoot is no longer in it;");
  EXPECT_EQ(test_support::row(3), "namelist.dat was left as the game wrote it. Press any key.");
}

}  // namespace
