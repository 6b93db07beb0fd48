// The player edit screen in whole sessions: its layout, every field command with its
// accepted and refused answers, deleting, and quitting with or without saving.
#include "edit_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "gamedir.h"
#include "keyboard.h"
#include "namelist.h"
#include "player_records.h"
#include "scripted_terminal.h"
#include "session.h"
#include "state.h"

namespace {

using test_support::Columns;
using test_support::fieldBytes;
using test_support::line;
using test_support::PlayerFields;
using test_support::playerRecordBytes;
using test_support::runSession;
using test_support::SessionResult;
using Keys = std::vector<std::string>;

// The entry the test program picks, and the state the edit leaves behind.
struct EditRun {
  // Counts from 1, as the list on screen does; editSelectedEntry subtracts 1 to index the entries.
  int selectedEntry = 1;
  ordedit::EditorState state;
};
// The program handed to runSession takes no arguments, so the choice of entry goes in and the
// resulting state comes out through this variable.
EditRun editRun;

// The main loop's part in one edit: the name list loaded, one entry picked, then editPlayer.
int editSelectedEntry() {
  ordedit::EditorState& state = editRun.state;
  // The state outlives a session, so it is cleared first; otherwise a rename or deletion from an
  // earlier edit would show up in this one.
  state = {};
  state.game = storage::GameDirectory(storage::readGameDirectory(std::nullopt));
  state.nameList = ordedit::loadNameList(state.game);
  state.nameListStale = false;
  state.selectedEntry = editRun.selectedEntry;
  // A copy, not a reference: a save may rename this entry or take it off the list held in state
  // while editPlayer still needs the alias and name it was called with. A number outside the list
  // throws here.
  const ordedit::NameEntry entry = state.nameList.entries.at(editRun.selectedEntry - 1);
  ordedit::editPlayer(state, entry.alias, entry.bbsName);
  return 0;
}

using test_support::row;

// Rows and columns count from 1. The tests meet three colours: 2 for labels, 14 for command keys
// and the prompt, 12 for values.
int colourAt(int r, int c) {
  return console::cellAt(console::screen(), r, c).fg;
}

// The row number showing exactly this text, or 0.
int rowShowing(const std::string& text) {
  for (int r = 1; r <= 24; ++r)
    if (row(r) == text) return r;
  // No row has the number 0, so callers test for a result above 0, and a search for text that must
  // not appear expects 0.
  return 0;
}

// The q command first, then the answer to its question with the key that ends the line. A test
// that leaves this out saves nothing.
const Keys saveAndQuit = Keys{"q"} + line("y");
// Real name, a space, a tilde and the alias, one player a line. The order matches the records that
// writeFiles puts in players.dat, so an entry number is also a record number.
const std::string threeNames = "Alice Smith ~Alice\r\nBob Jones ~Bob\r\nCarol White ~Carol\r\n";

PlayerFields named(const std::string& alias) {
  PlayerFields fields;
  fields.alias = alias;
  return fields;
}

// Tells whether a file was replaced by a new one even when the bytes are the same, which reading
// it cannot show. Gives 0 when the file cannot be examined.
ino_t inodeOf(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_ino;
}

// The helpers split the work: writeFiles sets the starting files, edit runs one session on the
// files as they stand, and savedField does both and reads one field back. Two edit calls in a row
// therefore share the files, and the second sees what the first saved.
class EditScreenTest : public ::testing::Test {
 protected:
  // Alice, Bob and Carol, in the name list and in players.dat in that order.
  void writeFiles(const PlayerFields& alice = {}) {
    dir.write("namelist.dat", threeNames);
    dir.write("players.dat", playerRecordBytes(alice) + playerRecordBytes(named("Bob")) +
                                 playerRecordBytes(named("Carol")));
  }

  SessionResult edit(int entry, Keys keys) {
    editRun.selectedEntry = entry;
    return runSession(editSelectedEntry, std::move(keys));
  }

  // Edits Alice with the keys, quits saving, and gives the saved bytes of one of her fields.
  std::string savedField(const Keys& keys, Columns columns, const PlayerFields& alice = {}) {
    // The files are written anew on each call, so the cases of a table cannot influence one
    // another.
    writeFiles(alice);
    const auto result = edit(1, keys + saveAndQuit);
    // The session must end by itself. If an answer were asked again or a pause swallowed a key,
    // the script would run out before the save, and the field read below would merely be the old
    // one.
    EXPECT_FALSE(result.scriptExhausted);
    return fieldBytes(dir.read("players.dat"), 1, columns);
  }

  // Edits Alice with the keys and saves, the game changing players.dat just before "q".
  SessionResult runSaveWithGameWrite(const Keys& keys, std::function<void()> gameWrite) {
    editRun.selectedEntry = 1;
    // The write is tied to the count of keys before the save, so it happens after the operator's
    // last change and before q is handed over: the record on screen is by then older than the one
    // in the file.
    return runSession(editSelectedEntry, keys + saveAndQuit, {{keys.size(), std::move(gameWrite)}});
  }

  test_support::GameDirectory dir;
};

TEST_F(EditScreenTest, ShowsEveryValueAtItsRowWithGreenLabelsAndLightRedValues) {
  PlayerFields alice;
  // Flags of both kinds, a tomb state, counters with trailing spaces.
  alice.statusString = "!# +x412 72  ! 5  +|";
  // The status string is read by position. Position 2 is "#", shown as T; position 5 is "x", which
  // is not a space, so the nurse flag shows N; position 6 gives flirt 4; positions 7 to 9 hold "12
  // " and show as 12 without the trailing space; position 10 gives 7 days.
  writeFiles(alice);
  const auto result = edit(1, {});
  ASSERT_TRUE(result.scriptExhausted);  // waiting at the command prompt

  EXPECT_NE(row(1).find("Player editor for Ordwick"), std::string::npos);
  EXPECT_EQ(row(4), "");
  const std::vector<std::pair<std::string, std::string>> rows{
      {"Real Name: Alice Smith", "1)Can Attempt Escape: N"},
      {"(A)lias: Alice", "2)Is player Alive: T"},
      {"Money in (h)and:  100", "3)Can 'Do something Crazy': Y"},
      {"Money in (s)tash:  0", "4)Has Unfair Advantage: Y"},
      {"Se(x): M", "5)Can Play Prank: Y"},
      {"Escape (C)ode: 0101", "6)Can 'Be a Nuisance': N"},
      {"(W)eapon: A", "7)Looked in Trash Can (IGM): Y"},
      {"(D)efense: B", "8)Has looked at map: N"},
      {"Hit Points:  20", "9)Can Flirt with Nurse: N"},
      {"(E)xperience:  10", "Next Available (F)lirt: 4"},
      {"Level:  1", "Bedpost (N)otches: 12"},
      {"Date of last play: 12-01-2026", "Days s(i)nce Last Play: 7"},
      {"Cl(o)set fights:  5", "Times Escaped: 2"},
      {"(P)layer fights remaining: 3", "(G)uessed codes count: 5"},
      {"(K)ills: 7", ""},
      {"G(u)ard name: Rex", ""},
      {"(B)ribe: 50", ""},
      {"(Q)uit     (J) Delete the player", ""},
  };
  // The first pair belongs on row 5. The right column starts at column 40, so the left text is
  // padded to 39 characters; where there is no right text nothing is padded, because the row is
  // expected to end with the left text.
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    std::string expected = rows[i].first;
    if (!rows[i].second.empty())
      expected += std::string(39 - expected.size(), ' ') + rows[i].second;
    EXPECT_EQ(row(5 + i), expected) << "row " << 5 + i;
  }
  EXPECT_EQ(row(23), "Press a command letter.");
  EXPECT_EQ(console::cursorRow(), 24);
  EXPECT_EQ(console::cursorColumn(), 1);

  struct Expected {
    int row, column, colour;
  };
  // The columns follow from the label lengths: "Real Name: " is 11 characters, so its value starts
  // at 12, and "1)Can Attempt Escape: " is 22 characters from column 40, so its value starts at
  // 62. A command key has its own colour inside a label.
  for (const Expected& e : {
           Expected{5, 1, 2},     // "Real Name: "
           Expected{5, 12, 12},   // its value
           Expected{6, 1, 2},     // "("
           Expected{6, 2, 14},    // "A"
           Expected{6, 3, 2},     // ")lias:"
           Expected{6, 10, 12},   // the alias
           Expected{7, 11, 14},   // the "h" of "(h)and"
           Expected{7, 18, 12},   // the money
           Expected{22, 2, 14},   // "Q"
           Expected{22, 13, 14},  // "J"
           Expected{22, 15, 2},   // " Delete the player"
           Expected{5, 40, 14},   // "1"
           Expected{5, 41, 2},    // ")Can Attempt Escape: "
           Expected{5, 62, 12},   // its value
           Expected{14, 56, 14},  // the "F" of "(F)lirt"
           Expected{23, 1, 14},   // the command prompt
       })
    EXPECT_EQ(colourAt(e.row, e.column), e.colour) << e.row << "," << e.column;
}

TEST_F(EditScreenTest, AnUnrecognisedAliveCharacterShowsNothing) {
  PlayerFields alice;
  // Position 2 holds Z, which is none of the three states the game screen knows: a space, "^" or
  // "#". The label is still drawn, with no value after it.
  alice.statusString = " Z   10  00    0   |";
  writeFiles(alice);
  edit(1, {});
  EXPECT_EQ(row(6).substr(39), "2)Is player Alive:");
}

TEST_F(EditScreenTest, KeysThatAreNoCommandChangeNothing) {
  writeFiles();
  const std::string before = dir.read("players.dat");
  // 0, l, z, an arrow key (NUL and "H", which must not read as h), Escape: none is a
  // command; then q saves the record unchanged.
  const auto result =
      edit(1, Keys{"0", "l", "z", console::extendedKey(0x48), "\x1b"} + saveAndQuit);
  EXPECT_FALSE(result.scriptExhausted);
  // The last answer does save, so equal bytes also show that a record which is loaded and written
  // back without a change keeps its form.
  EXPECT_EQ(dir.read("players.dat"), before);
  EXPECT_EQ(dir.read("namelist.dat"), threeNames);
}

TEST_F(EditScreenTest, KeysThatAreNoCommandBringBackOnlyThePrompt) {
  // A name of three rows pushes the menu line to row 24, so every drawing of the screen
  // scrolls the text area once: the scroll count tells how often it was drawn.
  dir.write("namelist.dat", std::string(180, 'N') + " ~Alice\r\n");
  dir.write("players.dat", playerRecordBytes({}));
  edit(1, Keys{"0", "l", "z", console::extendedKey(0x48)});
  EXPECT_EQ(console::screen().scrollCount, 1u);
  // The count starts anew with each session: one drawing on entry and one after x make 2. Had the
  // earlier edit's scroll been carried over, it would be 3.
  edit(1, Keys{"x"});
  EXPECT_EQ(console::screen().scrollCount, 2u);
}

TEST_F(EditScreenTest, ALongNamePushesTheLeftColumnDownButNotTheRightOne) {
  dir.write("namelist.dat", std::string(100, 'N') + " ~Alice\r\n");
  dir.write("players.dat", playerRecordBytes({}));
  edit(1, {});
  // Label and name take 111 characters: 80 on this row and 31 on the next. The right column is
  // written afterwards over columns 40 to 62, so 28 letters of the name show before it and 18
  // after it.
  EXPECT_EQ(row(5), "Real Name: " + std::string(28, 'N') + "1)Can Attempt Escape: Y" +
                        std::string(18, 'N'));
  // The right column keeps to its fixed rows, so its second line shares row 6 with the rest of the
  // name, while the alias has moved down to row 7.
  EXPECT_EQ(row(6), std::string(31, 'N') + std::string(8, ' ') + "2)Is player Alive: Y");
  EXPECT_EQ(row(7).substr(0, 14), "(A)lias: Alice");
  // The menu line moved to row 23; the prompt is written over its start.
  EXPECT_EQ(row(23), "Press a command letter.he player");
}

TEST_F(EditScreenTest, CommandLettersWorkInEitherCase) {
  // The default record holds M, so F shows that the capital letter was taken as the command.
  EXPECT_EQ(savedField(Keys{"X"}, test_support::sexColumns), "F");
  EXPECT_EQ(savedField(Keys{"K"} + line("45"), test_support::killsColumns), "45 ");
}

TEST_F(EditScreenTest, FlagKeysToggleTheirOwnPositions) {
  // A space at each flag position, so every flag stands at its resting value. The other characters
  // are the counters, which the flag keys must leave alone.
  const std::string allDefault = "     10  00    0   |";
  // Each key pressed alone changes its own position of the status string and no other: the
  // space-means-yes flags become "!", the space-means-no flags "+".
  struct FlagCase {
    std::string key;
    std::size_t position;  // 1 to 19
    char stored;
  };
  // Key 2 is missing because it steps through three states instead of toggling; it has its own
  // test. The positions do not follow the order of the keys: key 9 changes position 5 and key 7
  // position 19.
  const FlagCase cases[] = {
      {"1", 1, '!'},  {"3", 3, '!'},  {"4", 4, '+'},  {"5", 12, '!'},
      {"6", 14, '!'}, {"7", 19, '+'}, {"8", 15, '+'}, {"9", 5, '!'},
  };
  for (const FlagCase& c : cases) {
    std::string expected = allDefault;
    // Positions count from 1 and the string's index from 0.
    expected[c.position - 1] = c.stored;
    EXPECT_EQ(savedField(Keys{c.key}, test_support::statusColumns), expected) << c.key;
  }
  // All of them in one session, and one flag twice.
  EXPECT_EQ(savedField(Keys{"1", "3", "4", "5", "6", "7", "8", "9"}, test_support::statusColumns),
            "! !+!10  00! !+0  +|");
  // A second press puts the space back instead of storing some other character for the resting
  // value.
  EXPECT_EQ(savedField(Keys{"1", "1"}, test_support::statusColumns), allDefault);
}

// One run of the 2 key: the record's level and status before, how often the key is pressed, and
// the status and hit points saved afterwards.
struct AliveCase {
  const char* name;
  std::string level;
  std::string statusString;
  int presses;
  std::string storedStatus;
  std::string storedHitPoints;
};

TEST_F(EditScreenTest, AliveStateCyclesAndRevivesWithTheLevelsHitPoints) {
  // The state goes from space to "^" to "#" and back. Dying sets the hit points to 0, the tomb
  // leaves them as they are, and reviving sets those of the level. Level 13 and an empty level
  // have no such value: there the stored " 20" keeps its leading space, while level 1 writes "20"
  // without one, so the two can be told apart.
  const std::vector<AliveCase> cases{
      {"alive to dead", " 5", "     10  00    0   |", 1, " ^   10  00    0   |", "0       "},
      {"dead to tomb", " 5", " ^   10  00    0   |", 1, " #   10  00    0   |", " 20     "},
      {"round trip level 5", " 5", "     10  00    0   |", 3, "     10  00    0   |", "80      "},
      {"revive level 1", " 1", " #   10  00    0   |", 1, "     10  00    0   |", "20      "},
      {"revive level 2", " 2", " #   10  00    0   |", 1, "     10  00    0   |", "30      "},
      {"revive level 3", " 3", " #   10  00    0   |", 1, "     10  00    0   |", "40      "},
      {"revive level 4", " 4", " #   10  00    0   |", 1, "     10  00    0   |", "60      "},
      {"revive level 5", " 5", " #   10  00    0   |", 1, "     10  00    0   |", "80      "},
      {"revive level 6", " 6", " #   10  00    0   |", 1, "     10  00    0   |", "100     "},
      {"revive level 7", " 7", " #   10  00    0   |", 1, "     10  00    0   |", "120     "},
      {"revive level 8", " 8", " #   10  00    0   |", 1, "     10  00    0   |", "140     "},
      {"revive level 9", " 9", " #   10  00    0   |", 1, "     10  00    0   |", "200     "},
      {"revive level 10", "10", " #   10  00    0   |", 1, "     10  00    0   |", "300     "},
      {"revive level 11", "11", " #   10  00    0   |", 1, "     10  00    0   |", "450     "},
      {"revive level 12", "12", " #   10  00    0   |", 1, "     10  00    0   |", "700     "},
      {"revive level 13", "13", " #   10  00    0   |", 1, "     10  00    0   |", " 20     "},
      {"revive empty level", "", " #   10  00    0   |", 1, "     10  00    0   |", " 20     "},
      {"unknown state stays", " 5", " Z   10  00    0   |", 3, " Z   10  00    0   |", " 20     "},
  };
  for (const AliveCase& c : cases) {
    PlayerFields alice;
    alice.level = c.level;
    alice.statusString = c.statusString;
    writeFiles(alice);
    // Builds as many separate "2" keys as the case has presses, so that each is read as a command
    // of its own.
    edit(1, Keys(c.presses, "2") + saveAndQuit);
    const std::string file = dir.read("players.dat");
    EXPECT_EQ(fieldBytes(file, 1, test_support::statusColumns), c.storedStatus) << c.name;
    EXPECT_EQ(fieldBytes(file, 1, test_support::hitPointsColumns), c.storedHitPoints) << c.name;
  }
}

// An answer that is accepted, and the bytes it leaves in its field.
struct Accepted {
  // The script starts with the command key, followed by the typed answers; savedField adds the
  // quit and the save.
  Keys keys;
  Columns field;
  std::string stored;
  // A default record unless the case depends on the player's level or sex.
  PlayerFields alice = {};
};

PlayerFields withSexAndLevel(const std::string& sex, const std::string& level) {
  PlayerFields fields;
  fields.sex = sex;
  fields.level = level;
  return fields;
}

PlayerFields atLevel(const std::string& level) {
  return withSexAndLevel("M", level);
}

TEST_F(EditScreenTest, AcceptedAnswersAreStoredInTheirFieldsForm) {
  using namespace test_support;
  // The status string starts at column 37 of the record, so each offset is a position in it less
  // 1: the flirt level at position 6 is column 42. The second number is the width.
  const Columns flirt{37 + 5, 1}, notches{37 + 6, 3}, days{37 + 9, 1}, guessed{37 + 15, 3};
  // Money and experience keep the number's leading space as long as the field has room: " 500"
  // fits in eight columns, but 12345678 needs all of them and loses it. Numbers have single
  // precision: near 100 million they lie 8 apart, so 99999990 is stored as 99999992. The sex
  // toggle gives F for an exact capital M alone; an empty value or a small m becomes M.
  const std::vector<Accepted> cases{
      // Counters: all spaces removed.
      {Keys{"f"} + line("3"), flirt, "3"},
      {Keys{"n"} + line("45"), notches, "45 "},
      {Keys{"n"} + line(""), notches, "0  "},
      {Keys{"n"} + line("2.5"), notches, "2.5"},
      {Keys{"i"} + line("9"), days, "9"},
      {Keys{"g"} + line("999"), guessed, "999"},
      {Keys{"k"} + line("45"), killsColumns, "45 "},
      // Toggles.
      {Keys{"x"}, sexColumns, "F"},
      {Keys{"x", "x"}, sexColumns, "M"},
      {Keys{"x"}, sexColumns, "M", withSexAndLevel("", " 1")},
      {Keys{"x"}, sexColumns, "M", withSexAndLevel("m", " 1")},
      // Texts.
      {Keys{"c"} + line("0110"), escapeCodeColumns, "0110"},
      {Keys{"w"} + line("c"), weaponColumns, "C"},
      {Keys{"w"} + line("l"), weaponColumns, "L"},
      {Keys{"d"} + line("a"), defenseColumns, "A"},
      {Keys{"u"} + line("Gatekeeper"), guardNameColumns, "Gatekeeper"},
      {Keys{"u"} + line("Gatekeepers") + line("Bo"), guardNameColumns, "Bo        "},
      {Keys{"u"} + line(""), guardNameColumns, "          "},
      {Keys{"a"} + line("Fifteen letters"), aliasColumns, "Fifteen letters"},
      {Keys{"a"} + line("Sixteen letters!"), aliasColumns, "Alice          "},
      // Bribe: the number text without its first character.
      {Keys{"b"} + line("500"), bribeColumns, "500     "},
      {Keys{"b"} + line(""), bribeColumns, "0       "},
      {Keys{"b"} + line("12345678"), bribeColumns, "12345678"},
      // Fights: the number text, narrowed when it is wider than the field.
      {Keys{"o"} + line("5"), closetFightsColumns, " 5"},
      {Keys{"o"} + line(""), closetFightsColumns, " 0"},
      {Keys{"o"} + line("10"), closetFightsColumns, "10"},
      {Keys{"o"} + line("25"), closetFightsColumns, "25"},
      {Keys{"o"} + line(".5"), closetFightsColumns, ".5"},
      {Keys{"p"} + line("3"), playerFightsColumns, "3"},
      {Keys{"p"} + line("0"), playerFightsColumns, "0"},
      // Money: up to the level's allowance over the amount held.
      {Keys{"h"} + line("550"), moneyOnHandColumns, " 550    "},
      {Keys{"h"} + line("0"), moneyOnHandColumns, " 0      "},
      {Keys{"s"} + line("450"), moneyInStashColumns, " 450    "},
      {Keys{"h"} + line("10000000"), moneyOnHandColumns, " 1E+07  ", atLevel("12")},
      {Keys{"h"} + line("12345678"), moneyOnHandColumns, "12345678", atLevel("12")},
      {Keys{"h"} + line("99999990"), moneyOnHandColumns, "99999992", atLevel("12")},
      {Keys{"h"} + line(".1234567"), moneyOnHandColumns, ".1234567"},
      {Keys{"h"} + line("50"), moneyOnHandColumns, " 50     ", atLevel("13")},
      {Keys{"h"} + line("100"), moneyOnHandColumns, " 100    ", atLevel("13")},
      // Experience: the number text; out of range is ignored without a message.
      {Keys{"e"} + line("500"), experienceColumns, " 500    "},
      {Keys{"e"} + line("9999999"), experienceColumns, " 9999999"},
      {Keys{"e"} + line("12345678"), experienceColumns, "12345678"},
      {Keys{"e"} + line("0"), experienceColumns, " 10     "},
      {Keys{"e"} + line("99999999"), experienceColumns, " 10     "},
  };
  for (const Accepted& c : cases) {
    // The typed keys serve as the failure message, since the cases have no names.
    std::string typedKeys;
    for (const auto& key : c.keys) typedKeys += key;
    EXPECT_EQ(savedField(c.keys, c.field, c.alice), c.stored) << typedKeys;
  }
}

TEST_F(EditScreenTest, ExperienceChangesNeitherLevelNorHitPoints) {
  writeFiles();
  edit(1, Keys{"e"} + line("5000000") + saveAndQuit);
  const std::string file = dir.read("players.dat");
  // Columns 75 and 76 hold the level. Even five million points must leave it at 1, and the hit
  // points as they were.
  EXPECT_EQ(fieldBytes(file, 1, {75, 2}), " 1");
  EXPECT_EQ(fieldBytes(file, 1, test_support::hitPointsColumns), " 20     ");
}

// A refused answer: what the screen shows while the command waits, and whether the key that
// ends the wait is then taken as a command.
struct Refused {
  Keys keys;
  // In order from the top of the screen downwards, though not necessarily on adjacent rows. Empty
  // means that the command goes straight back to the prompt without a message.
  std::vector<std::string> messageRows;
  // True when the key that ends the pause is also carried out as a command; false when the pause
  // uses it up.
  bool keyIsNextCommand;
  Columns field;
  PlayerFields alice = {};
};

// Money on hand just over the limit of a level, for a player holding " 100": refused with the
// limit named. (Over 16777216 single precision steps by 2, so the answer is 2 over.)
Refused moneyOverTheLimit(const std::string& level, int limit) {
  // One over would not do for level 11: 19500101 lies halfway between two single precision numbers
  // and rounds back to the limit 19500100, which is accepted. The message has two spaces before
  // the limit because the number brings its own leading space.
  return {Keys{"h"} + test_support::line(std::to_string(limit + 2)),
          {"Invalid data. Please choose a number between 0 and  " + std::to_string(limit),
           "Press any key"},
          false,
          test_support::moneyOnHandColumns,
          atLevel(level)};
}

TEST_F(EditScreenTest, RefusedAnswersLeaveTheValueAndWaitTheCommandsWay) {
  using namespace test_support;
  // The first sentence is 45 characters long, so with the 11 spaces the second one starts at
  // column 57 of the same row.
  const std::string badCode =
      "The escape code is invalid. Only 1's and 0's." + std::string(11, ' ') + "Press any key.";
  const std::vector<std::string> tryAgain{"Invalid data. Please try again."};
  const std::vector<std::string> closet{"Invalid data. Please choose a number between 0 and 25",
                                        "Press any key"};
  const std::vector<std::string> player{"Invalid data. Please choose a number between 0 and 3.",
                                        "Press any key"};
  // A value in range can still be refused for its width: 2.5 lies between 0 and 25 but needs three
  // columns where closet fights has two, and .5 needs two where player fights has one. Level 13
  // has no allowance, so a player holding 100 may keep at most 100 and is refused 101.
  const std::vector<Refused> cases{
      {Keys{"c"} + line("012"), {badCode}, true, escapeCodeColumns},
      {Keys{"c"} + line("01010"), {badCode}, true, escapeCodeColumns},
      {Keys{"c"} + line("01a1"), {badCode}, true, escapeCodeColumns},
      {Keys{"c"} + line(""), {badCode}, true, escapeCodeColumns},
      {Keys{"w"} + line("C"), tryAgain, true, weaponColumns},
      {Keys{"w"} + line("m"), tryAgain, true, weaponColumns},
      {Keys{"w"} + line("b2"), tryAgain, true, weaponColumns},
      {Keys{"w"} + line(""), tryAgain, true, weaponColumns},
      {Keys{"d"} + line("l1"), tryAgain, true, defenseColumns},
      {Keys{"b"} + line("99999999"), {"Invalid entry. Press any key."}, false, bribeColumns},
      {Keys{"b"} + line("-1"), {"Invalid entry. Press any key."}, false, bribeColumns},
      {Keys{"o"} + line("26"), closet, false, closetFightsColumns},
      {Keys{"o"} + line("2.5"), closet, false, closetFightsColumns},
      {Keys{"p"} + line("4"), player, false, playerFightsColumns},
      {Keys{"p"} + line(".5"), player, false, playerFightsColumns},
      {Keys{"h"} + line("551"),
       {"Invalid data. Please choose a number between 0 and  550", "Press any key"},
       false,
       moneyOnHandColumns},
      {Keys{"s"} + line("451"),
       {"Invalid data. Please choose a number between 0 and  450", "Press any key"},
       false,
       moneyInStashColumns},
      moneyOverTheLimit(" 2", 4000),
      moneyOverTheLimit(" 3", 10600),
      moneyOverTheLimit(" 4", 29600),
      moneyOverTheLimit(" 5", 100099),
      moneyOverTheLimit(" 6", 200090),
      moneyOverTheLimit(" 7", 400090),
      moneyOverTheLimit(" 8", 800090),
      moneyOverTheLimit(" 9", 3500100),
      moneyOverTheLimit("10", 7900100),
      moneyOverTheLimit("11", 19500100),
      {Keys{"h"} + line("99999997"),
       {"Invalid data. Please choose a number between 0 and  99999996", "Press any key"},
       false,
       moneyOnHandColumns,
       atLevel("12")},
      {Keys{"h"} + line("101"),
       {"Invalid data. Please choose a number between 0 and  100", "Press any key"},
       false,
       moneyOnHandColumns,
       atLevel("13")},
      {Keys{"e"} + line("0"), {}, true, experienceColumns},
      {Keys{"a"} + line("Sixteen letters!"), {}, true, aliasColumns},
  };
  for (const Refused& c : cases) {
    std::string typedKeys;
    for (const auto& key : c.keys) typedKeys += key;
    SCOPED_TRACE(typedKeys);
    writeFiles(c.alice);
    const std::string before = dir.read("players.dat");
    // The first of two sessions stops while the command waits, so that the messages are still on
    // screen. It never reaches a save, which leaves the files as written for the second session.
    const auto waiting = edit(1, c.keys);
    ASSERT_TRUE(waiting.scriptExhausted);
    int previous = 0;
    for (const std::string& message : c.messageRows) {
      const int at = rowShowing(message);
      // A message that is missing gives row 0 and fails here as well, so one check covers both its
      // presence and its order below the one before.
      EXPECT_GT(at, previous) << message;
      previous = at;
    }
    if (c.messageRows.empty()) {
      // Without a message, the prompt has to be back already, with no pause in between.
      EXPECT_EQ(row(23), "Press a command letter.");
    }

    // The next key is x: taken as the sex command only when the wait left it pending.
    edit(1, c.keys + Keys{"x"} + saveAndQuit);
    const std::string after = dir.read("players.dat");
    EXPECT_EQ(fieldBytes(after, 1, c.field), fieldBytes(before, 1, c.field));
    // The default sex is M. It becomes F only if the x that ended the pause went on to the sex
    // command.
    EXPECT_EQ(fieldBytes(after, 1, sexColumns), c.keyIsNextCommand ? "F" : "M");
  }
}

TEST_F(EditScreenTest, AKeyEndingAPauseStartsTheQuitCommand) {
  writeFiles();
  // The m is refused and leaves a pause. The q both ends that pause and starts quitting, so the y
  // answers the save question. If the pause used up the q, no quit would follow and the script
  // would run out.
  const auto result = edit(1, Keys{"w"} + line("m") + Keys{"q"} + line("y"));
  EXPECT_FALSE(result.scriptExhausted);
  EXPECT_EQ(row(1), "");  // quit cleared the screen
}

struct AskedAgain {
  Keys keys;
  // The row as it stands after the first answer: the question with the typed text behind it.
  std::string firstQuestion;
};

TEST_F(EditScreenTest, CountersAskAgainUntilTheAnswerIsInRangeAndFits) {
  // An empty answer counts as 0, which the flirt level does not allow. 2.5 lies within 1 to 6 but
  // cannot fit in the single column of that field, so it is asked again too.
  const std::vector<AskedAgain> cases{
      {Keys{"f"} + line("0"), "What is the new flirt level (1-6)?? 0"},
      {Keys{"f"} + line("7"), "What is the new flirt level (1-6)?? 7"},
      {Keys{"f"} + line(""), "What is the new flirt level (1-6)??"},
      {Keys{"f"} + line("2.5"), "What is the new flirt level (1-6)?? 2.5"},
      {Keys{"i"} + line("10"), "How many days since the last play (0-9)? 10"},
      {Keys{"k"} + line("1000"), "How many kills has the player had (0-999)? 1000"},
  };
  for (const AskedAgain& c : cases) {
    SCOPED_TRACE(c.firstQuestion);
    writeFiles();
    const auto result = edit(1, c.keys);
    ASSERT_TRUE(result.scriptExhausted);
    const int at = rowShowing(c.firstQuestion);
    ASSERT_GT(at, 0);
    // The second time, the question itself is not repeated: the next row has just a question mark
    // and a space, with the cursor behind them in column 3.
    EXPECT_EQ(row(at + 1), "?");
    EXPECT_EQ(console::cursorRow(), at + 1);
    EXPECT_EQ(console::cursorColumn(), 3);
    // BASIC's own complaint about unusable input must not show up; these answers are numbers or
    // empty, and asking again happens without a message.
    EXPECT_EQ(rowShowing("Redo from start"), 0);
    // The question's "? " and the answer are green, as the prompt ends.
    EXPECT_EQ(colourAt(at + 1, 1), 2);
  }
  // Two refused answers followed by a good one: the command goes on asking and stores the 6.
  EXPECT_EQ(savedField(Keys{"f"} + line("0") + line("7") + line("6"), {42, 1}), "6");
}

TEST_F(EditScreenTest, RenameWritesOnlyThatEntrysAliasThenTheRecord) {
  writeFiles();
  edit(2, Keys{"a"} + line("Robert") + saveAndQuit);
  EXPECT_EQ(dir.read("namelist.dat"),
            "Alice Smith ~Alice\r\nBob Jones ~Robert\r\nCarol White ~Carol\r\n");
  const std::string file = dir.read("players.dat");
  EXPECT_EQ(fieldBytes(file, 2, test_support::aliasColumns), "Robert         ");
  // A neighbour's record is checked too, so a save to the wrong place in the file would be
  // noticed.
  EXPECT_EQ(fieldBytes(file, 1, test_support::aliasColumns), "Alice          ");
  EXPECT_EQ(row(1), "");
}

struct DeleteCase {
  const char* name;
  int entry;
  Keys keys;
  std::string nameList;
  // The full width of the alias field, with its trailing spaces; it also tells the test whether
  // the case deletes or renames.
  std::string storedAlias;
};

TEST_F(EditScreenTest, DeletingTakesThePlayerOffTheListAndMarksTheRecord) {
  // Eight characters and seven spaces fill the 15 columns of the alias.
  const std::string deleted = "DELETED2       ";
  // The list closes a gap with its last entry, so deleting Alice puts Carol first. In players.dat
  // the record stays where it is and only its alias changes, so the other records keep their
  // numbers. Typing the marker as an alias has the same effect as the delete key, and a proper
  // alias typed after a delete takes the deletion back.
  const std::vector<DeleteCase> cases{
      {"first", 1, Keys{"j"}, "Carol White ~Carol\r\nBob Jones ~Bob\r\n", deleted},
      {"middle", 2, Keys{"j"}, "Alice Smith ~Alice\r\nCarol White ~Carol\r\n", deleted},
      {"last", 3, Keys{"j"}, "Alice Smith ~Alice\r\nBob Jones ~Bob\r\n", deleted},
      {"typed marker", 2, Keys{"a"} + line("DELETED2"),
       "Alice Smith ~Alice\r\nCarol White ~Carol\r\n", deleted},
      {"empty alias after delete keeps it", 2, Keys{"j", "a"} + line(""),
       "Alice Smith ~Alice\r\nCarol White ~Carol\r\n", deleted},
      {"own alias in another letter case renames", 2, Keys{"a"} + line("BOB"),
       "Alice Smith ~Alice\r\nBob Jones ~BOB\r\nCarol White ~Carol\r\n", "BOB            "},
      {"alias after delete renames", 2, Keys{"j", "a"} + line("Bobby"),
       "Alice Smith ~Alice\r\nBob Jones ~Bobby\r\nCarol White ~Carol\r\n", "Bobby          "},
  };
  for (const DeleteCase& c : cases) {
    writeFiles();
    edit(c.entry, c.keys + saveAndQuit);
    EXPECT_EQ(dir.read("namelist.dat"), c.nameList) << c.name;
    EXPECT_EQ(fieldBytes(dir.read("players.dat"), c.entry, test_support::aliasColumns),
              c.storedAlias)
        << c.name;
    // The list in memory must agree with the saved file: two names after a deletion, three after a
    // rename.
    EXPECT_EQ(editRun.state.nameList.nameCount(), c.storedAlias == deleted ? 2 : 3) << c.name;
  }
}

TEST_F(EditScreenTest, DeletingTheOnlyEntryEmptiesTheList) {
  dir.write("namelist.dat", "Alice Smith ~Alice\r\n");
  dir.write("players.dat", playerRecordBytes({}));
  edit(1, Keys{"j"} + saveAndQuit);
  // With the only entry gone, there is no last entry left to fill the gap, and the saved list has
  // no bytes at all.
  EXPECT_EQ(dir.read("namelist.dat"), "");
  EXPECT_EQ(editRun.state.nameList.nameCount(), 0);
}

TEST_F(EditScreenTest, TheDeleteMarkerShowsBeforeSaving) {
  writeFiles();
  edit(1, Keys{"j"});
  // The script ends before any save, so the marker seen here comes from the record being edited
  // and not from the file.
  EXPECT_EQ(row(6).substr(0, 17), "(A)lias: DELETED2");
}

TEST_F(EditScreenTest, SavingWithoutAnAliasChangeLeavesTheNameListAlone) {
  // An empty answer to the alias question is the way out of it: no change.
  for (const Keys& keys : {Keys{"x", "x"}, Keys{"a"} + line("")}) {
    PlayerFields alice;
    alice.closetFights = "-1";  // loaded as "0", so the write shows in the file
    writeFiles(alice);
    // Taken before the session and compared afterwards: the same bytes alone could also come from
    // a list that was written again with the same contents.
    const ino_t nameListInode = inodeOf(dir.game() / "namelist.dat");
    edit(1, keys + saveAndQuit);
    EXPECT_EQ(inodeOf(dir.game() / "namelist.dat"), nameListInode) << keys[0];
    EXPECT_EQ(dir.read("namelist.dat"), threeNames) << keys[0];
    // The expected record differs from the starting one in this field alone, so the comparison
    // shows both that players.dat was written and that nothing else in it changed.
    alice.closetFights = "0";
    EXPECT_EQ(dir.read("players.dat"), playerRecordBytes(alice) + playerRecordBytes(named("Bob")) +
                                           playerRecordBytes(named("Carol")))
        << keys[0];
  }
}

TEST_F(EditScreenTest, AnAliasThatWouldHideOrMergePlayersIsAskedAgainWithTheReason) {
  const std::string another = "Another player already has this handle.";
  // The double quotes around a typed answer keep its outer spaces and its comma in one item; they
  // are not part of the alias. Byte 0x81 is 129, just above the bound that the message names.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"\" Bobby\"",
       "A handle cannot begin with a space or an accented letter (any code above 128)."},
      {"\x81ngel",
       "A handle cannot begin with a space or an accented letter (any code above 128)."},
      {"\"Bo,b\"", "A handle cannot hold a comma."},
      {"deleted2", "DELETED2 is the mark of a deleted player."},
      {"ALICE", another},
      {"`4dan", another},  // colour codes compare as they are
  };
  // The fourth record has no line in the name list. That its alias is refused for Bob shows that
  // handles are compared with the records in players.dat, and without regard to letter case.
  const std::string players = playerRecordBytes(named("Alice")) + playerRecordBytes(named("Bob")) +
                              playerRecordBytes(named("Carol")) + playerRecordBytes(named("`4Dan"));
  for (const auto& [typed, reason] : cases) {
    SCOPED_TRACE(typed);
    dir.write("namelist.dat", threeNames);
    dir.write("players.dat", players);
    // This session stops at the repeated question and saves nothing, so the next one starts from
    // the same files and goes on to a handle that is accepted.
    ASSERT_TRUE(edit(2, Keys{"a"} + line(typed)).scriptExhausted);
    EXPECT_GT(rowShowing(reason), 0);
    EXPECT_EQ(row(console::cursorRow()), "What is the new alias?");

    edit(2, Keys{"a"} + line(typed) + line("Robert") + saveAndQuit);
    EXPECT_EQ(dir.read("namelist.dat"),
              "Alice Smith ~Alice\r\nBob Jones ~Robert\r\nCarol White ~Carol\r\n");
    EXPECT_EQ(fieldBytes(dir.read("players.dat"), 2, test_support::aliasColumns),
              "Robert         ");
  }
}

TEST_F(EditScreenTest, OnlyYOrLowerCaseYSaves) {
  for (const std::string answer : {"y", "Y"}) {
    writeFiles();
    // The deletion gives the save something that shows in the name list.
    edit(1, Keys{"j", "q"} + line(answer));
    EXPECT_EQ(dir.read("namelist.dat"), "Carol White ~Carol\r\nBob Jones ~Bob\r\n") << answer;
  }
  for (const std::string answer : {"n", "N", "yes", "", " "}) {
    PlayerFields alice;
    // Loading turns this value into 0, so any write of the record would change the file, even one
    // without the operator's edits.
    alice.closetFights = "-1";
    writeFiles(alice);
    const std::string players = dir.read("players.dat");
    const ino_t nameListInode = inodeOf(dir.game() / "namelist.dat");
    const auto result = edit(1, Keys{"j", "k"} + line("45") + Keys{"q"} + line(answer));
    EXPECT_FALSE(result.scriptExhausted) << answer;
    EXPECT_EQ(dir.read("players.dat"), players) << answer;
    EXPECT_EQ(dir.read("namelist.dat"), threeNames) << answer;
    EXPECT_EQ(inodeOf(dir.game() / "namelist.dat"), nameListInode) << answer;
    // The deletion stays with the record on screen until it is saved; the list in memory still has
    // all three names after a refused save.
    EXPECT_EQ(editRun.state.nameList.nameCount(), 3) << answer;
    EXPECT_EQ(row(1), "") << answer;
  }
}

TEST_F(EditScreenTest, TheSaveQuestionFollowsTheCommandPrompt) {
  writeFiles();
  edit(1, Keys{"q"});
  // The prompt stands on row 23, and the question appears on the row below it, where the cursor
  // was waiting.
  EXPECT_EQ(row(24), "Save changes (y/n)?");
}

TEST_F(EditScreenTest, AnEntryWithoutARecordIsReportedAndNothingIsSaved) {
  // A fourth line in the list, while players.dat has three records: none of them holds this alias.
  dir.write("namelist.dat", threeNames + "Dave Brown ~Dave\r\n");
  dir.write("players.dat", playerRecordBytes({}) + playerRecordBytes(named("Bob")) +
                               playerRecordBytes(named("Carol")));
  const std::string players = dir.read("players.dat");
  const std::string names = dir.read("namelist.dat");

  const auto waiting = edit(4, {});
  ASSERT_TRUE(waiting.scriptExhausted);
  const int at = rowShowing("No player record found for Dave");
  ASSERT_GT(at, 0);
  EXPECT_EQ(row(at + 1), "Press any key.");

  // The wait takes one key and editPlayer returns; the keys after it are never read.
  const auto result = edit(4, Keys{"j", "q"} + line("y"));
  EXPECT_FALSE(result.scriptExhausted);
  // Four keys were given: j, q, y and the one that ends the line. The wait takes the j without
  // running the delete command, which leaves three.
  EXPECT_EQ(test_support::keysLeft(), 3u);
  EXPECT_EQ(dir.read("players.dat"), players);
  EXPECT_EQ(dir.read("namelist.dat"), names);
}

// The game rewriting a record while the operator has it on screen: what a save then writes.
struct GameWritesCase {
  const char* name;
  Keys keys;                             // the operator's, before the save
  PlayerFields game;                     // Alice's record as the game rewrites it before "q"
  PlayerFields saved;                    // her record afterwards
  std::vector<std::string> report = {};  // the lines shown after the save, then a key wait
};

// Both values are given as the field holds them, with the leading space that numbers have there.
PlayerFields withMoneyAndExperience(const std::string& money, const std::string& experience) {
  PlayerFields fields;
  fields.moneyOnHand = money;
  fields.experience = experience;
  return fields;
}

PlayerFields withStatus(const std::string& status) {
  PlayerFields fields;
  fields.statusString = status;
  return fields;
}

TEST_F(EditScreenTest, ASaveKeepsWhatTheGameWroteToFieldsTheOperatorLeftAlone) {
  const Keys moreMoney = Keys{"h"} + line("500");
  // A save compares three versions: the record as loaded, as edited and as it is in the file now.
  // The operator's value wins where he changed a field, and the game's stays elsewhere; a field
  // changed by both is reported. The status string is merged by its parts: the game's 12 notches
  // and the operator's first flag both survive, with no report.
  const std::vector<GameWritesCase> cases{
      {"the game wrote the record unchanged", moreMoney, {}, withMoneyAndExperience(" 500", " 10")},
      {"the game changed a field the operator did not", moreMoney,
       withMoneyAndExperience(" 100", " 99"), withMoneyAndExperience(" 500", " 99")},
      {"both changed the same field",
       moreMoney,
       withMoneyAndExperience(" 250", " 10"),
       withMoneyAndExperience(" 500", " 10"),
       {"players.dat changed moneyOnHand to \" 250\" meanwhile; saved \" 500\".",
        "Press any key."}},
      {"both changed different status sub-fields", Keys{"1"}, withStatus("     112 00    0   |"),
       withStatus("!    112 00    0   |")},
  };
  for (const GameWritesCase& c : cases) {
    writeFiles();
    // Runs in the middle of the session, in the same pass of the loop, so the references it holds
    // to the case and the fixture are still good.
    const auto gameRewritesAlice = [&] {
      dir.write("players.dat", playerRecordBytes(c.game) + playerRecordBytes(named("Bob")) +
                                   playerRecordBytes(named("Carol")));
    };
    const auto result = runSaveWithGameWrite(c.keys, gameRewritesAlice);
    // A report ends with a wait for a key that the script does not have, so running out of keys is
    // expected exactly in the cases that have one.
    EXPECT_EQ(result.scriptExhausted, !c.report.empty()) << c.name;
    if (!c.report.empty()) {
      const int at = rowShowing(c.report.front());
      EXPECT_GT(at, 0) << c.name;
      // If the first line was not found, the rest is skipped, since rows counted from 0 would only
      // add misleading failures.
      for (std::size_t i = 1; at > 0 && i < c.report.size(); ++i)
        EXPECT_EQ(row(at + static_cast<int>(i)), c.report[i]) << c.name;
    }
    // In the reported case this is read while the session was still waiting, which shows that the
    // record is saved before the report asks for a key.
    EXPECT_EQ(dir.read("players.dat"), playerRecordBytes(c.saved) +
                                           playerRecordBytes(named("Bob")) +
                                           playerRecordBytes(named("Carol")))
        << c.name;
    EXPECT_EQ(dir.read("namelist.dat"), threeNames) << c.name;
  }
}

TEST_F(EditScreenTest, ARecordTheGameGaveToAnotherAliasIsNotWritten) {
  writeFiles();
  // Record 1 now has another alias, as if the game had given the place to a new player. Merging
  // field by field would put the operator's money into that player's record, so the alias is
  // checked before anything is written.
  const std::string gamesFile = playerRecordBytes(named("Mallory")) +
                                playerRecordBytes(named("Bob")) + playerRecordBytes(named("Carol"));
  // A rename too: the name list must stay as it is as well.
  const auto waiting = runSaveWithGameWrite(Keys{"a"} + line("Alicia") + Keys{"h"} + line("500"),
                                            [&] { dir.write("players.dat", gamesFile); });
  ASSERT_TRUE(waiting.scriptExhausted);
  EXPECT_GT(rowShowing("Record 1 no longer holds Alice; nothing was saved. Press any key."), 0);
  EXPECT_EQ(dir.read("players.dat"), gamesFile);
  EXPECT_EQ(dir.read("namelist.dat"), threeNames);
  EXPECT_TRUE(editRun.state.nameListStale);  // the rename in memory was not written
}

}  // namespace
