// ORDEDIT's change history: every kind of save logs each value it changed and how it was made;
// undo puts the old values back keeping what happened since, leaves a value changed again as a
// conflict unless --force, takes back a rename and a delete, and is logged itself; the history
// is never followed through a link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "deleted_browser.h"
#include "edit_screen.h"
#include "gamedir.h"
#include "history.h"
#include "namelist.h"
#include "ordedit_cli.h"
#include "player_records.h"
#include "session.h"
#include "state.h"
#include "subcommand_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::line;
using test_support::PlayerFields;
using test_support::playerRecordBytes;
using Keys = std::vector<std::string>;

// Each line is the BBS name, a space, a tilde and the alias, ended by CR LF. The undo tests
// compare the file with this string byte for byte, so an undone change must bring back the line
// ends too.
const std::string nameList = "Alice Smith ~Alice\r\nBob Jones ~Bob\r\n";
const Keys saveAndQuit = Keys{"q"} + line("y");

// Players other than the deleted one get the guard Rex, which the log test expects as the old
// value when Bob's guardName is set to Fido.
PlayerFields named(const std::string& alias) {
  PlayerFields fields;
  fields.alias = alias;
  fields.guardName = alias == "DELETED2" ? "Gone" : "Rex";
  return fields;
}

// The screens as the list screen opens them: the edit screen on an entry, the deleted
// accounts browser after its count notice.
int entryToEdit = 1;
// runSession is handed a function without parameters, so the entry number comes in through
// entryToEdit, which must be set before each session.
int editEntry() {
  ordedit::EditorState state;
  state.game = storage::GameDirectory(storage::readGameDirectory(std::nullopt));
  state.nameList = ordedit::loadNameList(state.game);
  state.selectedEntry = entryToEdit;
  // Entry numbers count from 1 and the vector from 0, and at() throws for a number outside the
  // list. The entry is a copy, so the alias and name passed on do not depend on the list inside
  // the state that editPlayer receives beside them.
  const ordedit::NameEntry entry = state.nameList.entries.at(entryToEdit - 1);
  ordedit::editPlayer(state, entry.alias, entry.bbsName);
  return 0;
}
int browseDeleted() {
  ordedit::EditorState state;
  state.game = storage::GameDirectory(storage::readGameDirectory(std::nullopt));
  state.nameList = ordedit::loadNameList(state.game);
  ordedit::browseDeletedPlayers(state);
  return 0;
}

// An entry as the tests compare it: "set 1 kills 7 -> 12".
std::string changeOf(const storage::HistoryEntry& entry) {
  // Both values are optional; a missing one shows as "(none)", so it can be told from an empty
  // string.
  return entry.run.how + " " + std::to_string(entry.record) + " " + entry.field + " " +
         entry.oldValue.value_or("(none)") + " -> " + entry.newValue.value_or("(none)");
}

// The members are public because the case functions reach run and dir through a PlayerHistoryTest
// reference. From the derived class that TEST_F makes, protected members could not be reached that
// way.
class PlayerHistoryTest : public ::testing::Test {
 public:
  // Alice, a deleted record and Bob; the list holds Alice and Bob.
  void SetUp() override {
    dir.write("namelist.dat", nameList);
    // Entry and record numbers differ here: Bob is entry 2 of the name list but record 3 of this
    // file, since the deleted record between them has no entry. That is why editing entry 2 is
    // logged under record 3.
    dir.write("players.dat", playerRecordBytes(named("Alice")) +
                                 playerRecordBytes(named("DELETED2")) +
                                 playerRecordBytes(named("Bob")));
  }

  // Runs one subcommand on the fixture's game directory. `more` sets options such as json, dryRun
  // or force on the choice just before the run; left out, it is an empty function and is skipped.
  test_support::SubcommandOutcome run(
      std::string_view subcommand, std::vector<std::string> arguments,
      const std::function<void(cli::CommandLineChoice&)>& more = nullptr) const {
    cli::CommandLineChoice choice;
    choice.gameDirectory = dir.prefix();
    choice.arguments = std::move(arguments);
    if (more) more(choice);
    return test_support::runSubcommandOf(ordedit::commandLine, subcommand, choice);
  }

  std::vector<storage::HistoryEntry> entries() const {
    return storage::readHistory(storage::GameDirectory(dir.prefix())).entries;
  }
  std::vector<std::string> changes() const {
    std::vector<std::string> found;
    for (const storage::HistoryEntry& entry : entries()) found.push_back(changeOf(entry));
    return found;
  }
  // The id of the newest entry of `field`.
  std::string idOf(std::string_view field) const {
    // There is no early exit, so the last match in the file wins, and new entries come last. The
    // result is empty when no entry has the field. Because undo logs itself, the newest entry of a
    // field may be that of an undo.
    std::string id;
    for (const storage::HistoryEntry& entry : entries())
      if (entry.field == field) id = entry.id;
    return id;
  }
  // Records count from 1. The bytes come back at the full width of the field, so expected values
  // carry their padding: kills 7 reads as "7  ".
  std::string field(long record, test_support::Columns columns) const {
    return test_support::fieldBytes(dir.read("players.dat"), static_cast<std::size_t>(record),
                                    columns);
  }

  test_support::GameDirectory dir;
};

TEST_F(PlayerHistoryTest, EachSaveLogsEveryValueItChangedAndHowItWasMade) {
  struct Case {
    const char* name;
    std::function<void(PlayerHistoryTest&)> save;
    std::vector<std::string> logged;
  };
  // The returned function runs later, in the loop over the cases, so it holds its own copies of
  // the entry number and the keys; references to these parameters would dangle by then.
  const auto onScreen = [](int entry, Keys keys) {
    return [entry, keys](PlayerHistoryTest&) {
      entryToEdit = entry;
      test_support::runSession(editEntry, keys + saveAndQuit);
    };
  };
  const std::vector<Case> cases{
      {"edit screen", onScreen(1, Keys{"k"} + line("45")), {"screen 1 kills 7 -> 45"}},
      {"rename", onScreen(1, Keys{"a"} + line("Alicia")), {"screen 1 alias Alice -> Alicia"}},
      {"delete", onScreen(2, Keys{"j"}), {"screen 3 alias Bob -> DELETED2"}},
      {"revive",
       [](PlayerHistoryTest&) {
         // The first typed line is the new alias and the second the BBS name: the log shows Newt
         // as the alias, and the loop below expects New Person as the entry's bbsName.
         test_support::runSession(browseDeleted,
                                  Keys{" ", "z"} + line("Newt") + line("New Person") + saveAndQuit);
       },
       {"screen 2 alias DELETED2 -> Newt", "screen 2 daysSinceLastPlay 5 -> 0"}},
      {"set",
       [](PlayerHistoryTest& t) {
         // The arguments give kills before sex, but the log is expected to hold sex first: entries
         // do not follow the order of the arguments.
         t.run("set", {"Alice", "kills=12", "sex=F"});
       },
       {"set 1 sex M -> F", "set 1 kills 7 -> 12"}},
      {"import",
       [](PlayerHistoryTest& t) {
         // The first match of the kills member is in the line of record 1, Alice. The text
         // replaced is 11 characters long with its quotes and colon, and so is the new one, so the
         // rest of the JSON is untouched.
         std::string json = t.run("export", {}, [](auto& c) { c.json = true; }).out;
         json.replace(json.find("\"kills\":\"7\""), 11, "\"kills\":\"9\"");
         t.dir.write("players.json", json);
         t.run("import", {}, [&t](auto& c) {
           c.json = true;
           c.file = (t.dir.game() / "players.json").string();
         });
       },
       {"import 1 kills 7 -> 9"}},
      {"restore",
       [](PlayerHistoryTest& t) {
         t.run("set", {"Bob", "kills=30"});  // keeps the files before as a generation
         // Restoring brings the old players.dat back but does not take the history back: the entry
         // of the set stays, and the restore adds one of its own with the values turned round, 30
         // -> 7.
         t.run("restore", {});
       },
       {"set 3 kills 7 -> 30", "restore 3 kills 30 -> 7"}},
      {"set that changes nothing",
       [](PlayerHistoryTest& t) {
         // Alice's kills are 7 already, so the save has no changed value to log and the history
         // must read as empty.
         t.run("set", {"Alice", "kills=7"});
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture object, so the two game files are written afresh for each. SetUp
    // leaves the history and the backups alone, hence the two removals after it: old entries would
    // show up in changes(), and old generations would still be there when restore runs.
    SetUp();
    fs::remove(dir.game() / ".ordwick-history");
    fs::remove_all(dir.game() / "backups");
    // The screens keep 5 days since the last play of the deleted record to show.
    std::string players = dir.read("players.dat");
    // Records are 240 bytes long, so offset 285 is byte 45, counted from 0, of record 2. The
    // revive case needs this value, as it expects the change 5 -> 0 to be logged.
    players[240 + 36 + 9] = '5';
    dir.write("players.dat", players);
    c.save(*this);
    EXPECT_EQ(changes(), c.logged);
    for (const storage::HistoryEntry& entry : entries()) {
      EXPECT_EQ(entry.run.program, "ordedit");
      // The subcommands and screens are expected to record the effective user, which is the one
      // this test runs as.
      EXPECT_EQ(entry.run.uid, static_cast<long>(geteuid()));
      EXPECT_EQ(entry.id.size(), 16u);
      // The BBS name matters for alias changes, since undoing a delete has to write the name-list
      // line again with the real name, and the record does not give it. The name expected is
      // chosen by record number: 2 is the revived player, 1 Alice and otherwise Bob.
      if (entry.field == "alias" && c.logged.front().starts_with("screen")) {
        EXPECT_EQ(entry.bbsName, entry.record == 2   ? "New Person"
                                 : entry.record == 1 ? "Alice Smith"
                                                     : "Bob Jones");
      }
    }
  }
}

TEST_F(PlayerHistoryTest, LogShowsThePlayersEntriesNewestLastAndTheirJson) {
  run("set", {"Alice", "kills=12"});
  run("set", {"Bob", "guardName=Fido"});
  const auto all = run("log", {});
  EXPECT_EQ(all.status, 0);
  // An ID has 16 digits, and the text log prints the first 8.
  const std::string kills = idOf("kills").substr(0, 8);
  // The older entry, Alice's, must open the output although Bob's was made after it.
  EXPECT_TRUE(all.out.starts_with(kills + " ")) << all.out;
  EXPECT_NE(all.out.find(" set Alice kills \"7\" -> \"12\"\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find(" set Bob guardName \"Rex\" -> \"Fido\"\n"), std::string::npos);
  EXPECT_EQ(run("log", {"bob"}).out.find("Alice"), std::string::npos);
  EXPECT_EQ(run("log", {}, [](auto& c) { c.since = "2999-01-01"; }).out, "");
  // The alias is given in lower case and must still find Alice's entry.
  const auto json = run("log", {"alice"}, [](auto& c) { c.json = true; });
  // The output is one JSON line, and its line feed is cut off before parsing. ASSERT rather than
  // EXPECT, because the next line dereferences the result.
  ASSERT_TRUE(storage::historyEntryOf(json.out.substr(0, json.out.size() - 1)));
  EXPECT_EQ(storage::historyEntryOf(json.out.substr(0, json.out.size() - 1))->field, "kills");
  // A line that is no entry is passed over and counted; a control byte is never shown raw.
  dir.write(".ordwick-history",
            dir.read(".ordwick-history") + "garbage\n" +
                R"({"id":"00000000000000aa","run":"1","time":"2026-01-01T00:00:00Z",)"
                R"("user":{"name":"x\u001b[2J","uid":1},"program":"ordedit","how":"set",)"
                R"("record":1,"alias":{"before":"A","after":"A"},"field":"kills","old":"1",)"
                R"("new":"2"})"
                "\n");
  // Only "garbage" counts as unreadable. The other added line is a valid entry whose user name
  // holds an escaped control byte: parsing turns it into the byte 0x1B, and the log must print
  // that as the four characters \x1B.
  const auto passed = run("log", {});
  EXPECT_NE(passed.err.find("1 line of the history could not be read"), std::string::npos)
      << passed.err;
  EXPECT_EQ(passed.out.find('\x1b'), std::string::npos);
  EXPECT_NE(passed.out.find("x\\x1B[2J"), std::string::npos) << passed.out;
}

TEST_F(PlayerHistoryTest, UndoPutsTheOldValueBackAndKeepsWhatHappenedSince) {
  run("set", {"Alice", "kills=12"});
  const std::string kills = idOf("kills");
  run("set", {"Alice", "guardName=Fido"});
  // The game's own change of another value of the record since.
  std::string players = dir.read("players.dat");
  // Columns count from 1 and string offsets from 0, hence the - 1. The new value is padded to the
  // 8 bytes it replaces, so the fields and records after it stay in place.
  players.replace(test_support::experienceColumns.first - 1, 8, "    5000");
  dir.write("players.dat", players);

  // Six digits of the ID are enough, as no other entry starts with them; the answer still names
  // the entry by its first 8.
  const auto dry = run("undo", {kills.substr(0, 6)}, [](auto& c) { c.dryRun = true; });
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out,
            kills.substr(0, 8) + ": record 1 kills \"12\" -> \"7\" (dry run, nothing written)\n");
  EXPECT_EQ(dir.read("players.dat"), players);

  const auto undone = run("undo", {kills.substr(0, 6)});
  EXPECT_EQ(undone.status, 0) << undone.err;
  // Only the field of the undone entry goes back. The later guardName and the experience written
  // past the editor must both survive, so an undo cannot simply put back the whole old record.
  EXPECT_EQ(field(1, test_support::killsColumns), "7  ");
  EXPECT_EQ(field(1, test_support::guardNameColumns), "Fido      ");
  EXPECT_EQ(field(1, test_support::experienceColumns), "    5000");
  // The undo is logged like any other save, from the value it found to the value it put back,
  // which is what lets an undo be undone in turn.
  EXPECT_EQ(changes().back(), "undo 1 kills 12 -> 7");
  EXPECT_EQ(run("check", {}).status, 0);
}

TEST_F(PlayerHistoryTest, AValueChangedAgainIsAConflictLeftAsItIsUnlessForced) {
  run("set", {"Alice", "kills=12"});
  const std::string first = idOf("kills");
  run("set", {"Alice", "kills=20"});
  // The entry says 7 -> 12, so undo expects to find 12. The record holds 20 by now, and nothing is
  // written.
  const auto refused = run("undo", {first});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("record 1 kills is \"20\" now, not \"12\": left as it is"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(field(1, test_support::killsColumns), "20 ");
  // Forcing puts back the old value of the named entry, 7, and not the 12 that the second change
  // replaced.
  const auto forced = run("undo", {first}, [](auto& c) { c.force = true; });
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(field(1, test_support::killsColumns), "7  ");
  // Undoing both, newest first, needs no force.
  run("set", {"Alice", "kills=12"});
  const std::string again = idOf("kills");
  run("set", {"Alice", "kills=20"});
  // The IDs are given oldest first, yet both must be undone without force. That works only if undo
  // takes the newest first: 20 -> 12, then 12 -> 7. In the order given, the first step would find
  // 20 where it expects 12.
  EXPECT_EQ(run("undo", {again, idOf("kills")}).status, 0);
  EXPECT_EQ(field(1, test_support::killsColumns), "7  ");
}

TEST_F(PlayerHistoryTest, UndoTakesBackARenameAndADeleteWithTheirNameListLines) {
  // One set makes one run with two entries, alias and kills. Naming only the alias entry together
  // with wholeRun has to take back both.
  run("set", {"Alice", "alias=Alicia", "kills=12"});
  const auto rename = run("undo", {idOf("alias")}, [](auto& c) { c.wholeRun = true; });
  EXPECT_EQ(rename.status, 0) << rename.err;
  EXPECT_EQ(dir.read("namelist.dat"), nameList);
  EXPECT_EQ(field(1, test_support::aliasColumns), "Alice          ");
  EXPECT_EQ(field(1, test_support::killsColumns), "7  ");

  entryToEdit = 2;
  // Bob is entry 2 and record 3. The delete renames his record to DELETED2 and drops his name-list
  // line, so undoing it has to repair both files.
  test_support::runSession(editEntry, Keys{"j"} + saveAndQuit);  // Bob deleted on the screen
  ASSERT_EQ(dir.read("namelist.dat"), "Alice Smith ~Alice\r\n");
  const auto revived = run("undo", {idOf("alias")});
  EXPECT_EQ(revived.status, 0) << revived.err;
  EXPECT_EQ(dir.read("namelist.dat"), nameList);  // the line back with its real name
  EXPECT_EQ(field(3, test_support::aliasColumns), "Bob            ");
  EXPECT_EQ(run("check", {}).status, 0);

  // Taking back the undo deletes Bob again; an alias another player has now is refused.
  EXPECT_EQ(run("undo", {idOf("alias")}).status, 0);
  EXPECT_EQ(dir.read("namelist.dat"), "Alice Smith ~Alice\r\n");
  // The alias Bob is free again because the step before deleted him, so Alice can take it.
  run("set", {"Alice", "alias=Bob"});
  // The last entry is the rename of Alice; the one before it is the second undo, Bob -> DELETED2.
  // Undoing that would give record 3 the alias Bob while record 1 holds it. This refusal has
  // status 2, unlike the 1 of a value changed again.
  const auto taken = run("undo", {entries()[entries().size() - 2].id});
  EXPECT_EQ(taken.status, 2);
  EXPECT_NE(taken.err.find("record 1 has the alias Bob now"), std::string::npos) << taken.err;
}

TEST_F(PlayerHistoryTest, AnIdThatNamesNoEntryOrSeveralIsRefused) {
  storage::HistoryEntry entry;
  // The entries are built by hand so that their IDs are known and share a start.
  entry.run = storage::historyRunNow("ordedit", "set");
  entry.record = 1;
  entry.aliasBefore = entry.aliasAfter = "Alice";
  entry.field = "kills";
  entry.oldValue = "7";
  entry.newValue = "12";
  // Copied before either ID is set, so the two entries differ in nothing but the ID.
  storage::HistoryEntry other = entry;
  entry.id = "abcd000000000001";
  other.id = "abcd000000000002";
  dir.write(".ordwick-history", storage::historyText({entry, other}));
  const std::string players = dir.read("players.dat");
  // In turn: three digits are too few, upper-case digits are not accepted, four digits fit both
  // entries, and four digits fit neither.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"abc", "give at least 4 of the hex digits"},
      {"ABCD", "is no ID"},
      {"abcd", "2 entries start with abcd"},
      {"abce", "no entry abce"},
  };
  for (const auto& [id, why] : cases) {
    const auto refused = run("undo", {id});
    EXPECT_EQ(refused.status, 2) << id;
    EXPECT_NE(refused.err.find(why), std::string::npos) << refused.err;
  }
  EXPECT_EQ(dir.read("players.dat"), players);
}

TEST_F(PlayerHistoryTest, TheHistoryIsNeverFollowedThroughALink) {
  const fs::path outside = dir.root() / "elsewhere";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // link is made.
  std::ofstream(outside) << "not the history\n";
  fs::create_symlink(outside, dir.game() / ".ordwick-history");
  const std::string players = dir.read("players.dat");
  const auto refused = run("set", {"Alice", "kills=12"});
  // When its change cannot be logged, the whole save is refused: players.dat must keep its bytes,
  // and the link's target must not gain a line.
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_NE(refused.err.find(".ordwick-history"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.read("players.dat"), players);
  std::ifstream kept(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not the history\n");
  EXPECT_NE(run("log", {}).err.find("1 line of the history could not be read"), std::string::npos);
}

}  // namespace
