// The deleted accounts browser in whole sessions: the scan and its notices, the deleted-record
// screen, stepping round the records (also while the game changes the file), and reviving a
// player onto the name list.
#include "deleted_browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "files.h"
#include "gamedir.h"
#include "namelist.h"
#include "ordedit.h"
#include "player_file.h"
#include "player_records.h"
#include "session.h"
#include "state.h"

namespace {

using test_support::line;
using test_support::PlayerFields;
using test_support::playerRecordBytes;
using test_support::runSession;
using test_support::SessionResult;
using Keys = std::vector<std::string>;

// What the last browse left: the state, and the file error that ended it, if one did.
ordedit::EditorState browserState;
std::optional<std::string> fileError;

// The list screen's part: the name list loaded, then the browser.
int browseOnce() {
  ordedit::EditorState& state = browserState;
  state = {};
  fileError.reset();
  state.game = storage::GameDirectory(storage::readGameDirectory(std::nullopt));
  state.nameList = ordedit::loadNameList(state.game);
  state.nameListStale = false;
  try {
    ordedit::browseDeletedPlayers(state);
  } catch (const base::FatalError& error) {
    fileError = error.what();
    return 1;
  }
  return 0;
}

using test_support::row;

// The left column of a row (up to column 39), without its trailing spaces.
std::string left(int number) {
  return test_support::withoutTrailingSpaces(row(number).substr(0, 39));
}

std::string right(int number) {
  return row(number).substr(39);
}

bool showsRow(const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (row(r) == text) return true;
  return false;
}

PlayerFields named(const std::string& alias, const std::string& guard = "Rex") {
  PlayerFields fields;
  fields.alias = alias;
  fields.guardName = guard;
  return fields;
}

// A deleted record, told apart from the others by its guard name; 5 days since the last play.
PlayerFields deleted(const std::string& guard) {
  PlayerFields fields = named("DELETED2", guard);
  fields.statusString[9] = '5';
  return fields;
}

const std::string twoNames = "Alice Smith ~Alice\r\nBob Jones ~Bob\r\n";
const Keys reviveAsNewt = Keys{"z"} + line("Newt") + line("New Person");
const Keys saveAndQuit = Keys{"q"} + line("y");

class DeletedBrowserTest : public ::testing::Test {
 protected:
  void writePlayers(const std::vector<PlayerFields>& records) const {
    std::string bytes;
    for (const auto& record : records) bytes += playerRecordBytes(record);
    dir.write("players.dat", bytes);
  }

  // Alice, Bob, and between them one deleted record.
  void writeOneDeleted() const {
    dir.write("namelist.dat", twoNames);
    writePlayers({named("Alice"), deleted("Gone"), named("Bob")});
  }

  // After the count notice and its key, the keys go to the deleted-record screen.
  static SessionResult browse(const Keys& keys) { return runSession(browseOnce, Keys{" "} + keys); }

  test_support::GameDirectory dir;
};

TEST_F(DeletedBrowserTest, NoDeletedRecordsSaysSoAndReturnsWithoutWaiting) {
  for (const bool fileExists : {false, true}) {
    dir.write("namelist.dat", twoNames);
    if (fileExists) writePlayers({named("Alice"), named("Bob")});
    const auto result = runSession(browseOnce, {});
    EXPECT_FALSE(result.scriptExhausted) << fileExists;
    EXPECT_EQ(row(1), "No deleted accounts found.") << fileExists;
    EXPECT_EQ(console::cursorRow(), 2);
    EXPECT_EQ(dir.read("namelist.dat"), twoNames);
  }
}

TEST_F(DeletedBrowserTest, CountNoticeWaitsForAKeyThenShowsTheDeletedRecordScreen) {
  dir.write("namelist.dat", twoNames);
  writePlayers({deleted("One"), deleted("Two"), deleted("Three")});
  auto result = runSession(browseOnce, {});
  ASSERT_TRUE(result.scriptExhausted);
  EXPECT_EQ(row(1), " 3 deleted account(s) were found.");
  EXPECT_EQ(row(2), "Press any key");

  result = browse({});
  ASSERT_TRUE(result.scriptExhausted);  // at the command prompt
  EXPECT_NE(row(1).find("Player editor for Ordwick"), std::string::npos);
  EXPECT_EQ(left(5), "Real Name:");
  EXPECT_EQ(left(6), "(A)lias: DELETED2");
  EXPECT_EQ(left(7), "Money in (h)and:  100");
  EXPECT_EQ(left(20), "G(u)ard name: One");
  EXPECT_EQ(row(22), "(Q)uit  (Z) Reactivate player  (<) Prev Deleted   (>)Next Deleted");
  EXPECT_EQ(right(5), "1)Can Attempt Escape: Y");
  EXPECT_EQ(right(16), "Days s(i)nce Last Play: 5");
  EXPECT_EQ(row(23), "Press a command letter.");
  const auto colour = [](int r, int c) { return console::cellAt(console::screen(), r, c).fg; };
  const auto column = [](int r, char c) { return static_cast<int>(row(r).find(c)) + 1; };
  EXPECT_EQ(colour(6, 2), 14);   // "A"
  EXPECT_EQ(colour(6, 9), 2);    // the space before the value is still green
  EXPECT_EQ(colour(6, 10), 12);  // the alias
  for (const char key : {'Q', 'Z', '<', '>'}) EXPECT_EQ(colour(22, column(22, key)), 14) << key;
  EXPECT_EQ(colour(22, column(22, 'R')), 2);
}

TEST_F(DeletedBrowserTest, EveryRecordIsScannedWhateverItsCaseOrWhatComesBefore) {
  dir.write("namelist.dat", twoNames);
  // Lower case; then a blank record, which ends a search by alias but not this scan.
  dir.write("players.dat", playerRecordBytes(named("Alice")) +
                               playerRecordBytes(named("deleted2", "Lower")) +
                               std::string(240, ' ') + playerRecordBytes(deleted("Behind")) +
                               playerRecordBytes(named("Bob")));
  runSession(browseOnce, {});
  EXPECT_EQ(row(1), " 2 deleted account(s) were found.");
  browse({});
  EXPECT_EQ(left(20), "G(u)ard name: Lower");
  browse({">"});
  EXPECT_EQ(left(20), "G(u)ard name: Behind");
}

TEST_F(DeletedBrowserTest, PrevAndNextGoRoundFromEitherEnd) {
  dir.write("namelist.dat", twoNames);
  writePlayers({deleted("One"), named("Alice"), deleted("Two"), deleted("Three")});
  const std::vector<std::pair<Keys, std::string>> cases{
      {{}, "One"},      {{">"}, "Two"},      {{">", ">"}, "Three"}, {{">", ">", ">"}, "One"},
      {{"<"}, "Three"}, {{"<", "<"}, "Two"}, {{"<", ">"}, "One"},
  };
  for (const auto& [keys, guard] : cases) {
    const auto result = browse(keys);
    ASSERT_TRUE(result.scriptExhausted);
    EXPECT_EQ(left(20), "G(u)ard name: " + guard) << testing::PrintToString(keys);
  }
}

// The game may rewrite and add records while the operator browses. Each step (the browser's
// "<" and ">") reads the file as it is then, from the record on screen: it never shows a record
// that is no longer deleted, and meets those deleted since.
TEST_F(DeletedBrowserTest, StepsGoThroughTheFileAsItIsAtEachStep) {
  const storage::GameDirectory game(dir.prefix());
  using Shown = std::pair<long, std::string>;
  Shown onScreen{0, ""};  // the record number and guard name on screen; none before the first
  const auto step = [&](ordedit::Direction direction) {
    const auto found = ordedit::nearestDeleted(game, onScreen.first, direction);
    onScreen = found ? Shown{found->number, found->player.guardName} : Shown{0, ""};
    return found.has_value();
  };
  const auto next = ordedit::Direction::forward;
  writePlayers({deleted("One"), named("Alice"), deleted("Two"), deleted("Three")});
  ASSERT_EQ(ordedit::countDeletedRecords(game), 3u);
  ASSERT_TRUE(step(next));
  EXPECT_EQ(onScreen, (Shown{1, "One"}));

  // The game gives Two's record to a new player and Alice's is deleted.
  writePlayers({deleted("One"), deleted("Alice"), named("Newbie", "Two"), deleted("Three")});
  ASSERT_TRUE(step(next));
  EXPECT_EQ(onScreen, (Shown{2, "Alice"}));
  ASSERT_TRUE(step(next));
  EXPECT_EQ(onScreen, (Shown{4, "Three"}));

  // A deleted record added at the end is met before going round.
  writePlayers({deleted("One"), deleted("Alice"), named("Newbie", "Two"), deleted("Three"),
                deleted("Four")});
  ASSERT_TRUE(step(next));
  EXPECT_EQ(onScreen, (Shown{5, "Four"}));
  ASSERT_TRUE(step(next));
  EXPECT_EQ(onScreen, (Shown{1, "One"}));

  // The file cut short: "<" from record 1 goes round to the last record it still holds.
  writePlayers({deleted("One"), deleted("Alice")});
  ASSERT_TRUE(step(ordedit::Direction::backward));
  EXPECT_EQ(onScreen, (Shown{2, "Alice"}));

  // No deleted record left: the browsing ends.
  writePlayers({named("Alice"), named("Bob")});
  EXPECT_FALSE(step(next));
}

TEST_F(DeletedBrowserTest, WithOneRecordPrevAndNextReloadItAndDropTheVisitsChanges) {
  writeOneDeleted();
  const std::string before = dir.read("players.dat");
  for (const std::string key : {"<", ">"}) {
    const auto result = browse(reviveAsNewt + Keys{"x", "u"} + line("Fido") + Keys{key});
    ASSERT_TRUE(result.scriptExhausted) << key;
    EXPECT_EQ(left(5), "Real Name:") << key;
    EXPECT_EQ(left(6), "(A)lias: DELETED2") << key;
    EXPECT_EQ(left(9), "Se(x): M") << key;
    EXPECT_EQ(left(20), "G(u)ard name: Gone") << key;
    EXPECT_EQ(right(16), "Days s(i)nce Last Play: 5") << key;
    EXPECT_EQ(dir.read("players.dat"), before);
    EXPECT_EQ(dir.read("namelist.dat"), twoNames);
  }
}

TEST_F(DeletedBrowserTest, ReactivateShowsTheNewNamesAndZeroDaysSinceLastPlay) {
  writeOneDeleted();
  browse(reviveAsNewt);
  EXPECT_EQ(left(5), "Real Name: New Person");
  EXPECT_EQ(left(6), "(A)lias: Newt");
  EXPECT_EQ(right(16), "Days s(i)nce Last Play: 0");
}

TEST_F(DeletedBrowserTest, KeysThatAreNoCommandHereBringBackOnlyThePrompt) {
  // A real name of three rows pushes the menu line to row 24, so every drawing of the screen
  // scrolls the text area once: "j" and the others must not add a scroll.
  writeOneDeleted();
  const Keys revive = Keys{"z"} + line("Newt") + line(std::string(180, 'N'));
  browse(revive);
  const auto drawn = console::screen().scrollCount;
  browse(revive + Keys{"j", "0", "l", "t"});
  EXPECT_EQ(console::screen().scrollCount, drawn);
  browse(revive + Keys{"x"});
  EXPECT_EQ(console::screen().scrollCount, drawn + 1);
}

TEST_F(DeletedBrowserTest, QuitWithoutReactivatingAsksNothingAndSavesNothing) {
  writeOneDeleted();
  const std::string before = dir.read("players.dat");
  const auto result = browse(Keys{"x", "1"} + line("") + Keys{"q"});
  EXPECT_FALSE(result.scriptExhausted);
  EXPECT_EQ(result.screen.find("Save changes"), std::string::npos);
  EXPECT_EQ(row(1), "");  // cleared for the list screen
  EXPECT_EQ(dir.read("players.dat"), before);
  EXPECT_EQ(dir.read("namelist.dat"), twoNames);
  EXPECT_FALSE(browserState.nameListStale);
}

// The record as the save writes it: the revived alias, daysSinceLastPlay 0.
std::string revivedRecord(const std::string& alias) {
  PlayerFields revived = named(alias, "Gone");
  revived.statusString[9] = '0';
  return playerRecordBytes(revived);
}

TEST_F(DeletedBrowserTest, SavingAfterReactivatingAppendsTheLineThenWritesTheRecord) {
  struct Case {
    std::string name;
    Keys keys;
    std::string savedAlias;  // empty: nothing is saved
  };
  const std::vector<Case> cases{
      {"y", reviveAsNewt + saveAndQuit, "Newt"},
      {"Y", reviveAsNewt + Keys{"q"} + line("Y"), "Newt"},
      {"yes", reviveAsNewt + Keys{"q"} + line("yes"), ""},
      {"empty answer", reviveAsNewt + Keys{"q"} + line(""), ""},
      {"moved on", reviveAsNewt + Keys{">", "q"}, ""},
      {"latest z counts", Keys{"z"} + line("First") + line("Old Name") + reviveAsNewt + saveAndQuit,
       "Newt"},
      {"alias changed after z", reviveAsNewt + Keys{"a"} + line("Other") + saveAndQuit, "Other"},
      {"15-character handle",
       Keys{"z"} + line("Fifteen letters") + line("New Person") + saveAndQuit, "Fifteen letters"},
      {"long handle asked again",
       Keys{"z"} + line("Sixteen letters!") + line("Newt") + line("New Person") + saveAndQuit,
       "Newt"},
  };
  for (const Case& c : cases) {
    writeOneDeleted();
    const std::string before = dir.read("players.dat");
    const auto result = browse(c.keys);
    EXPECT_FALSE(result.scriptExhausted) << c.name;
    if (c.savedAlias.empty()) {
      EXPECT_EQ(dir.read("players.dat"), before) << c.name;
      EXPECT_EQ(dir.read("namelist.dat"), twoNames) << c.name;
      continue;
    }
    EXPECT_EQ(dir.read("namelist.dat"), twoNames + "New Person ~" + c.savedAlias + "\r\n")
        << c.name;
    EXPECT_EQ(dir.read("players.dat"), playerRecordBytes(named("Alice")) +
                                           revivedRecord(c.savedAlias) +
                                           playerRecordBytes(named("Bob")))
        << c.name;
    EXPECT_TRUE(browserState.nameListStale) << c.name;
  }
}

TEST_F(DeletedBrowserTest, ARecordTheGameReusedMeanwhileIsNotRevived) {
  writeOneDeleted();
  // The game gives the deleted record to a new player while the operator revives it.
  const std::string gamesFile = playerRecordBytes(named("Alice")) +
                                playerRecordBytes(named("Zed", "Gone")) +
                                playerRecordBytes(named("Bob"));
  const auto waiting =
      runSession(browseOnce, Keys{" "} + reviveAsNewt + saveAndQuit,
                 {{1 + reviveAsNewt.size(), [&] { dir.write("players.dat", gamesFile); }}});
  ASSERT_TRUE(waiting.scriptExhausted);
  EXPECT_TRUE(showsRow("Record 2 no longer holds DELETED2; nothing was saved. Press any key."));
  EXPECT_EQ(dir.read("players.dat"), gamesFile);
  EXPECT_EQ(dir.read("namelist.dat"), twoNames);
}

TEST_F(DeletedBrowserTest, NamesThatWouldNotReadBackFromTheNameListAreAskedAgain) {
  struct Case {
    Keys keys;
    std::string reason;
    std::string question;
  };
  const std::string handleQuestion = "What is the handle of the player?";
  const std::string nameQuestion = "What is the real name of the player?";
  const std::vector<Case> cases{
      {line("Sixteen letters!"), "A handle has at most 15 characters.", handleQuestion},
      {line(""), "A handle cannot be empty.", handleQuestion},
      {line("\" Newt\""),
       "A handle cannot begin with a space or an accented letter (any code above 128).",
       handleQuestion},
      {line("\"Newt \""), "A handle cannot end with a space.", handleQuestion},
      {line("\"Ne,wt\""), "A handle cannot hold a comma.", handleQuestion},
      {line("deleted2"), "DELETED2 is the mark of a deleted player.", handleQuestion},
      {line("ALICE"), "Another player already has this handle.", handleQuestion},
      {line("Newt") + line(""), "A real name cannot be empty.", nameQuestion},
      {line("Newt") + line("\" New\""), "A real name cannot begin with a space or a double quote.",
       nameQuestion},
      {line("Newt") + line("\"New, Person\""), "A real name cannot hold a comma or a tilde.",
       nameQuestion},
      {line("Newt") + line("New~Person"), "A real name cannot hold a comma or a tilde.",
       nameQuestion},
  };
  for (const Case& c : cases) {
    writeOneDeleted();
    const auto result = browse(Keys{"z"} + c.keys);
    ASSERT_TRUE(result.scriptExhausted);
    EXPECT_TRUE(showsRow(c.reason)) << c.reason << "\n" << result.screen;
    EXPECT_EQ(row(console::cursorRow()), c.question) << c.reason;
  }
}

TEST_F(DeletedBrowserTest, AHandleMadeUnfitByTheAliasCommandIsAskedAgainWhenSaving) {
  writeOneDeleted();
  // The alias command takes the deleted marker, which would leave the revived player deleted.
  browse(reviveAsNewt + Keys{"a"} + line("DELETED2") + saveAndQuit + line("Newt"));
  EXPECT_EQ(dir.read("namelist.dat"), twoNames + "New Person ~Newt\r\n");
  EXPECT_EQ(dir.read("players.dat").substr(240, 240), revivedRecord("Newt"));
}

TEST_F(DeletedBrowserTest, ReviveAgainAfterAFailedRecordSaveDoesNotRepeatTheLine) {
  // What a failed record save leaves: the name line appended, the record still deleted.
  const std::string leftOver = twoNames + "New Person ~Newt\r\n";
  dir.write("namelist.dat", leftOver);
  writePlayers({named("Alice"), deleted("Gone"), named("Bob")});
  browse(reviveAsNewt + saveAndQuit);
  EXPECT_EQ(dir.read("namelist.dat"), leftOver);
  EXPECT_EQ(dir.read("players.dat").substr(240, 240), revivedRecord("Newt"));
}

TEST_F(DeletedBrowserTest, AFailedAppendStopsBeforeTheRecordIsSaved) {
  writeOneDeleted();
  std::filesystem::permissions(dir.game() / "namelist.dat", std::filesystem::perms::owner_read);
  const std::string before = dir.read("players.dat");
  const auto result = browse(reviveAsNewt + saveAndQuit);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(fileError, "Permission denied");
  EXPECT_EQ(dir.read("players.dat"), before);
  EXPECT_EQ(dir.read("namelist.dat"), twoNames);
}

std::string listRow(int number, const std::string& bbsName, const std::string& alias) {
  std::string text = " " + std::to_string(number);
  text.resize(6, ' ');
  text += bbsName;
  text.resize(30, ' ');
  return text + alias;
}

TEST_F(DeletedBrowserTest, ADeletedPlayerRevivedUnderANewAliasIsBackOnTheList) {
  dir.write("namelist.dat", twoNames);
  PlayerFields alice = deleted("Rex");  // 5 days since her last play
  alice.alias = "Alice";
  writePlayers({alice, named("Bob")});
  // Start; delete Alice; open the deleted accounts (2 after the delete); revive her as Newt.
  const Keys keys = Keys{" "} + line("1") + Keys{"j"} + saveAndQuit + line("2") + Keys{" "} +
                    reviveAsNewt + saveAndQuit;
  const auto result = runSession(ordedit::runOrdedit, keys);
  ASSERT_TRUE(result.scriptExhausted);  // at the list's question
  EXPECT_EQ(row(7), listRow(1, "Bob Jones", "Bob"));
  EXPECT_EQ(row(8), listRow(2, "New Person", "Newt"));
  EXPECT_EQ(row(9), " 3   View deleted accounts");
  EXPECT_EQ(dir.read("namelist.dat"), "Bob Jones ~Bob\r\nNew Person ~Newt\r\n");
  PlayerFields newt = named("Newt");
  newt.statusString[9] = '0';
  EXPECT_EQ(dir.read("players.dat"), playerRecordBytes(newt) + playerRecordBytes(named("Bob")));

  // And the list opens the revived record.
  runSession(ordedit::runOrdedit, Keys{" "} + line("2"));
  EXPECT_EQ(left(5), "Real Name: New Person");
  EXPECT_EQ(left(6), "(A)lias: Newt");
}

}  // namespace
