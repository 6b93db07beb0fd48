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
    choice.keep = 10;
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

TEST_F(PlayerSetTest, ValuesAreJudgedByTheirFieldCommandsRules) {
  struct Case {
    std::string argument;
    std::string refusal;  // empty: taken, and the field then holds `field`
    std::string field;
    std::string name = {};  // the field's export name, when `field` is not the argument's own
  };
  const Case cases[] = {
      {"kills=12", "", "12"},
      {"kills=1000", "kills: Choose a number from 0 to 999.", ""},
      {"kills=1.25", "kills: Stored as \"1.25\", it would not fit the field's 3 characters.", ""},
      {"kills=twelve", "kills: Not a number.", ""},
      {"closetFights=25", "", "25"},  // stored without its leading space, so that it fits
      {"weapon=d", "", "D"},
      {"weapon=D",
       "weapon: Give one letter from a to l, in lower case (it is stored in upper case).", ""},
      {"weapon=A", "", "A"},  // the value held: nothing to judge
      {"escapeCode=0120", "escapeCode: Give exactly 4 characters, each 0 or 1.", ""},
      {"guardName=Gatekeeper", "", "Gatekeeper"},
      {"guardName=Gatekeepers", "guardName: At most 10 characters fit the field.", ""},
      {"aliveState=N", "", "0", "hitPoints"},  // dead: the hit points go with it
      {"sex=F", "", "F"},
      {"sex=f", "sex: Choose M or F.", ""},
      {"experience=0", "experience: Choose a number from 1 to 99999999.", ""},
      {"alias=Bobby", "alias: Another player already has this handle.", ""},
      {"alias=Ann,e", "alias: A handle cannot hold a comma.", ""},
      {"hitPoints=99", "hitPoints: no command of the edit screen changes it", ""},
      {"hitPoints= 20", "", " 20"},            // a field no command changes, given as it is held
      {"guardName=R\xc3\xa9x", "", "R\x82x"},  // UTF-8 in, CP437 held
      {"guardName=\xe2\x82\xac", "guardName: holds a character that code page 437 has no glyph for",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const ordedit::PlayerChange change =
        ordedit::changePlayer(storage::GameDirectory(dir.prefix()), {"annie", c.argument});
    const std::string refusal = change.refusals.empty() ? "" : change.refusals.front();
    EXPECT_EQ(refusal, c.refusal);
    if (!c.refusal.empty()) continue;
    const std::string name = c.name.empty() ? c.argument.substr(0, c.argument.find('=')) : c.name;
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
      {"Annie", "bbsName=Ann"},  // the name list's, not the record's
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
