// ordedit set on small games: the values by the field commands' rules, all of them or none,
// the save and its backups, --dry-run, and an export set back that changes nothing.
#include "player_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "fatal_error.h"
#include "player_export.h"
#include "player_file.h"
#include "player_records.h"
#include "report_output.h"
#include "session.h"

namespace {

using test_support::PlayerFields;
using test_support::playerRecordBytes;

const std::string nameList = "Ann Smith ~Annie\r\nBob Jones ~Bobby\r\n";

PlayerFields playerNamed(const std::string& alias) {
  PlayerFields fields;
  fields.alias = alias;
  return fields;
}

class PlayerSetTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  std::string players = playerRecordBytes(playerNamed("Annie")) +
                        playerRecordBytes(playerNamed("Bobby")) +
                        playerRecordBytes(playerNamed("DELETED2"));

  void SetUp() override {
    dir.write("namelist.dat", nameList);
    dir.write("players.dat", players);
  }

  // Runs the subcommand; gives its exit status and what it printed.
  int run(const std::vector<std::string>& arguments, bool dryRun = false,
          std::string* printed = nullptr) {
    cli::CommandLineChoice choice;
    choice.arguments = arguments;
    choice.dryRun = dryRun;
    testing::internal::CaptureStdout();
    const storage::GameDirectory game(dir.prefix());
    const int status = ordedit::runSet({choice, game, ordedit::playerFiles, "set"});
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return status;
  }

  std::string recordField(long number, test_support::Columns columns) const {
    return dir.read("players.dat")
        .substr(static_cast<std::size_t>(number - 1) * 240 + columns.first - 1, columns.width);
  }

  void expectNothingWritten() const {
    EXPECT_EQ(dir.read("namelist.dat"), nameList);
    EXPECT_EQ(dir.read("players.dat"), players);
    EXPECT_FALSE(dir.exists("namelist.fbl"));
    EXPECT_FALSE(dir.exists("backups"));
  }
};

// Every column of export is taken back on its own terms: by its field command's rule, or only
// as it is held; the status string once the status values are given; a column once.
TEST_F(PlayerSetTest, ValuesAreJudgedByTheirColumnsRules) {
  struct Case {
    std::vector<std::string> values;
    std::string refusal;  // empty: taken, and the field `name` then holds `field`
    std::string field = {};
    std::string name = {};  // the field's export name, when it is not the first value's own
  };
  const Case cases[] = {
      {{"kills=12"}, "", "12"},
      {{"kills=1000"}, "kills: Choose a number from 0 to 999."},
      {{"kills=1.25"}, "kills: Stored as \"1.25\", it would not fit the field's 3 characters."},
      {{"kills=twelve"}, "kills: Not a number."},
      {{"kills=5", "kills=6"}, "kills: is given more than once"},
      {{"closetFights=25"}, "", "25"},  // stored without its leading space, so that it fits
      {{"weapon=d"}, "", "D"},
      {{"weapon=D"}, "", "D"},  // as export prints it, in upper case
      {{"weapon=A"}, "", "A"},  // the value held: nothing to judge
      {{"defense=m"}, "defense: Give one letter from a to l (it is stored in upper case)."},
      {{"escapeCode=0120"}, "escapeCode: Give exactly 4 characters, each 0 or 1."},
      {{"guardName=Gatekeeper"}, "", "Gatekeeper"},
      {{"guardName=Gatekeepers"}, "guardName: At most 10 characters fit the field."},
      {{"aliveState=N"}, "", "0", "hitPoints"},                   // dead: the hit points go with it
      {{"aliveState=N", "hitPoints= 20"}, "", "0", "hitPoints"},  // as exported before
      {{"sex=F"}, "", "F"},
      {{"sex=f"}, "sex: Choose M or F."},
      {{"experience=0"}, "experience: Choose a number from 1 to 99999999."},
      {{"alias=Bobby"}, "alias: Another player already has this handle."},
      {{"alias=Ann,e"}, "alias: A handle cannot hold a comma."},
      {{"hitPoints=99"}, "hitPoints: no command of the edit screen changes it"},
      {{"hitPoints= 20"}, "", " 20"},  // a field no command changes, given as it is held
      {{"timesEscaped=9"}, "timesEscaped: no command of the edit screen changes it"},
      {{"record=1", "deleted=false", "bbsName=Ann Smith"}, "", "Annie", "alias"},
      {{"record=2"}, "record: is the record's number in players.dat, which nothing changes"},
      {{"deleted=true"}, "deleted: is whether the alias is DELETED2"},
      {{"bbsName=Ann"}, "bbsName: is the real name of the player's name-list entry"},
      // The status string as held, or as the status values given with it make it.
      {{"statusString=     10  00    0   |", "canAttemptEscape=N"}, "", "N", "canAttemptEscape"},
      {{"canAttemptEscape=N", "statusString=!    10  00    0   |"}, "", "N", "canAttemptEscape"},
      {{"statusString=!    10  00    0   |"}, "statusString: is made of the status values"},
      {{"aliveState=N", "storedAliveCharacter=^"}, "", "N", "aliveState"},
      {{"storedAliveCharacter=#"}, "storedAliveCharacter: is the stored form of aliveState"},
      {{"guardName=R\xc3\xa9x"}, "", "R\x82x"},  // UTF-8 in, CP437 held
      {{"guardName=\xe2\x82\xac"},
       "guardName: holds a character that code page 437 has no glyph for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    std::vector<std::string> arguments{"annie"};
    arguments.insert(arguments.end(), c.values.begin(), c.values.end());
    const ordedit::PlayerChange change =
        ordedit::changePlayer(storage::GameDirectory(dir.prefix()), arguments);
    const std::string refusal = change.refusals.empty() ? "" : change.refusals.front();
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_TRUE(refusal.starts_with(c.refusal)) << refusal;
      EXPECT_EQ(change.refusals.size(), 1u);
      continue;
    }
    const std::string& first = c.values.front();
    const std::string name = c.name.empty() ? first.substr(0, first.find('=')) : c.name;
    for (const auto& field : ordedit::recordFields) {
      if (field.name == name) {
        EXPECT_EQ(change.visit.edited.*field.member, c.field);
      }
    }
    for (const auto& subField : ordedit::statusSubFields) {
      if (subField.name == name) {
        EXPECT_EQ(change.visit.status.*subField.member, c.field);
      }
    }
  }
}

TEST_F(PlayerSetTest, ArgumentsThatNameNoPlayerOrNoFieldAreErrors) {
  const std::vector<std::string> cases[] = {
      {"Annie"},
      {"Nobody", "kills=1"},
      {"Annie", "kills"},
      {"Annie", "nosuch=1"},
  };
  for (const auto& arguments : cases) {
    EXPECT_THROW(ordedit::changePlayer(storage::GameDirectory(dir.prefix()), arguments),
                 base::FatalError)
        << testing::PrintToString(arguments);
  }
  expectNothingWritten();
}

TEST_F(PlayerSetTest, OneRefusedValueAndNothingIsWritten) {
  EXPECT_EQ(run({"Annie", "kills=12", "weapon=z", "guardName=Gatekeeper"}), 1);
  expectNothingWritten();
}

TEST_F(PlayerSetTest, ADryRunShowsTheChangesAndWritesNothing) {
  std::string printed;
  EXPECT_EQ(run({"Annie", "kills=12", "canAttemptEscape=N"}, true, &printed), 0);
  EXPECT_NE(printed.find("players.dat record 1 (dry run, nothing written)\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("  kills: \"7\" -> \"12\"\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("  canAttemptEscape: \"Y\" -> \"N\"\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("  guardName: \"Rex\"\n"), std::string::npos) << printed;
  expectNothingWritten();
}

// A field that the save writes otherwise than the file holds it, though no value changed it, is
// shown as stored and as saved: the dry run says what the save then writes.
TEST_F(PlayerSetTest, ADryRunShowsWhatTheSaveWritesOtherwise) {
  PlayerFields annie = playerNamed("Annie");
  annie.closetFights = " 0";    // read as "0", written so
  annie.statusString[0] = 'x';  // any flag but a space is "N", written "!"
  players = playerRecordBytes(annie) + playerRecordBytes(playerNamed("Bobby"));
  dir.write("players.dat", players);
  std::string printed;
  EXPECT_EQ(run({"Annie", "kills=12"}, true, &printed), 0);
  EXPECT_NE(printed.find("  closetFights: \"0\" (stored \" 0\", saved as \"0 \")\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(
      printed.find("  statusString: \"x    10  00    0   |\" (stored \"x    10  00    0   |\", "
                   "saved as \"!    10  00    0   |\")\n"),
      std::string::npos)
      << printed;
  expectNothingWritten();
  // Nothing to change: nothing saved, so nothing written otherwise.
  EXPECT_EQ(run({"Annie", "kills=7"}, true, &printed), 0);
  EXPECT_EQ(printed.find("saved as"), std::string::npos) << printed;
  EXPECT_EQ(run({"Annie", "kills=12"}), 0);
  EXPECT_EQ(recordField(1, test_support::closetFightsColumns), "0 ");
  EXPECT_EQ(recordField(1, test_support::statusColumns), "!    10  00    0   |");
}

TEST_F(PlayerSetTest, ARenameIsSavedWithItsNameListAfterTheBackups) {
  EXPECT_EQ(run({"Bobby", "alias=Robert", "kills=12"}), 0);
  EXPECT_EQ(dir.read("namelist.dat"), "Ann Smith ~Annie\r\nBob Jones ~Robert\r\n");
  EXPECT_EQ(recordField(2, test_support::aliasColumns), "Robert         ");
  EXPECT_EQ(recordField(2, test_support::killsColumns), "12 ");
  EXPECT_EQ(dir.read("players.dat").substr(0, 240), players.substr(0, 240));
  EXPECT_EQ(dir.read("namelist.fbl"), nameList);
  EXPECT_EQ(dir.read("players.fbl"), players);
  EXPECT_TRUE(dir.exists("backups"));
}

TEST_F(PlayerSetTest, TheDeletedMarkerTakesThePlayerOffTheNameList) {
  EXPECT_EQ(run({"annie", "alias=DELETED2"}), 0);
  EXPECT_EQ(dir.read("namelist.dat"), "Bob Jones ~Bobby\r\n");
  EXPECT_EQ(recordField(1, test_support::aliasColumns), "DELETED2       ");
}

// What a save has to say reaches set's caller as whole lines in UTF-8, with no key to press.
TEST(PlayerSetLinesTest, TheSavesOutcomeIsOneLineForEachThingItSays) {
  using ordedit::SaveResult;
  ordedit::RecordVisit visit;
  visit.number = 2;
  visit.loaded.alias = "Bobby";
  const std::string finished = "Finished a save that was interrupted: namelist.dat, players.dat";
  const std::string gone =
      "The game has changed the name list and Bob Jones ~Bobby is no longer in it; namelist.dat "
      "was left as the game wrote it.";
  struct Case {
    const char* name;
    ordedit::SaveOutcome outcome;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"saved, nothing to say", {}, {}},
      {"a recovery first, then a value both changed",
       {.recovered = {finished}, .conflicts = {{"guardName", "R\x82x", "Rex"}}},
       {finished, "players.dat changed guardName to \"R\xc3\xa9x\" meanwhile; saved \"Rex\"."}},
      {"the entry gone, the record saved",
       {.entryGone = ordedit::NameEntry{"Bob Jones", "Bobby"}},
       {gone}},
      {"the record taken",
       {.result = SaveResult::recordTaken},
       {"Record 2 no longer holds Bobby; nothing was saved."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ordedit::saveOutcomeLines(c.outcome, visit), c.lines) << c.name;
}

// Every player's exported values, set back field by field, change nothing and write nothing.
TEST_F(PlayerSetTest, AnExportSetBackChangesNothing) {
  PlayerFields special = playerNamed("Ann\x81");
  special.guardName = "Bo,\"b\"";
  special.statusString = " ^ +!43 75x!+ ++12 |";
  special.weapon = "c";  // stored in lower case by some other writer
  special.closetFights = "-1";
  players = playerRecordBytes(special) + playerRecordBytes(playerNamed("Bobby"));
  dir.write("namelist.dat", "Ann ~Ann\x81\r\nBob Jones ~Bobby\r\n");
  dir.write("players.dat", players);
  const std::string exportPath = (dir.root() / "export.json").string();
  {
    cli::ReportOutput output(exportPath);
    ordedit::exportPlayers(storage::GameDirectory(dir.prefix()), ordedit::ExportForm::json, output);
  }
  std::ifstream in(exportPath);
  int rows = 0;
  for (std::string line; std::getline(in, line); ++rows) {
    const auto object = nlohmann::json::parse(line);
    std::vector<std::string> arguments{object["alias"].get<std::string>()};
    for (const auto& field : ordedit::recordFields)
      arguments.push_back(std::string(field.name) + "=" + object[field.name].get<std::string>());
    for (const auto& subField : ordedit::statusSubFields)
      arguments.push_back(std::string(subField.name) + "=" +
                          object["status"][subField.name].get<std::string>());
    arguments.push_back(std::string(ordedit::storedAliveColumn) + "=" +
                        object["status"][ordedit::storedAliveColumn].get<std::string>());
    std::string printed;
    EXPECT_EQ(run(arguments, false, &printed), 0) << line;
    EXPECT_TRUE(printed.find(": nothing to change\n") != std::string::npos) << printed;
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(dir.read("players.dat"), players);
  EXPECT_FALSE(dir.exists("backups"));
}

}  // namespace
