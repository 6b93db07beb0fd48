// ordedit check and export on small games: one fixture for each finding, and the export read
// back and compared with the records field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fatal_error.h"
#include "player_check.h"
#include "player_export.h"
#include "player_file.h"
#include "player_records.h"
#include "session.h"
#include "utf8.h"

namespace {

using test_support::PlayerFields;
using test_support::playerRecordBytes;

std::string recordOf(const std::string& alias) {
  PlayerFields fields;
  fields.alias = alias;
  return playerRecordBytes(fields);
}

// A record of the alias whose field `member` holds `value`.
std::string recordWith(const std::string& alias, std::string PlayerFields::*member,
                       const std::string& value) {
  // The member pointer lets one helper set any text field; the others keep their defaults, so a
  // finding in the record comes from this one value.
  PlayerFields fields;
  fields.alias = alias;
  fields.*member = value;
  return playerRecordBytes(fields);
}

std::string recordsOf(std::initializer_list<const char*> aliases) {
  std::string bytes;
  for (const char* alias : aliases) bytes += recordOf(alias);
  return bytes;
}

// file, place, number, kind, and the kind of the finding that caused it ("" for none)
using Found = std::tuple<std::string, std::string, long, std::string, std::string>;

class PlayerReportsTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;

  // One path serves every report of a test, so a report has to be read before the next one is
  // written.
  std::string reportPath() const { return (dir.root() / "report.txt").string(); }

  // Runs the check in its JSON form and reduces each finding to a tuple. Message texts are left
  // out, so the cases depend on the kinds and places alone; the tests of the text form cover the
  // wording.
  std::vector<Found> check() {
    {
      // The output must be destroyed before readReport opens the same file, hence the inner scope.
      cli::ReportOutput output(reportPath());
      cli::FindingReport report(output, true, ordedit::playerFindingKinds);
      ordedit::checkPlayerFiles(storage::GameDirectory(dir.prefix()), report);
      report.finish("");
    }
    std::vector<Found> found;
    std::istringstream lines(readReport());
    for (std::string line; std::getline(lines, line);) {
      const auto object = nlohmann::json::parse(line);
      // A finding about a file as a whole has none of the three members and keeps the empty place
      // and number 0, as too-many-entries does.
      std::string place;
      long number = 0;
      for (const char* key : {"line", "entry", "record"})
        if (object.contains(key)) place = key, number = object[key].get<long>();
      const std::string kind = object["finding"];
      // Every kind reported must also stand in playerFindingKinds, so a new kind that is missing
      // from that table fails here in whichever case reports it.
      EXPECT_NE(std::ranges::find(ordedit::playerFindingKinds, kind, &cli::FindingKind::name),
                ordedit::playerFindingKinds.end())
          << line;
      found.emplace_back(object["file"], place, number, kind,
                         object.contains("causedBy") ? object["causedBy"]["finding"] : "");
    }
    // Sorted so that the comparison does not depend on the order of the report; the caller sorts
    // its expected list in the same way. Repeated findings are kept, so reporting one twice fails.
    std::sort(found.begin(), found.end());
    return found;
  }

  std::string readReport() const {
    std::ifstream in(reportPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PlayerReportsTest, EachFindingFromAFixtureOfItsOwn) {
  const std::string names = "Ann ~Annie\r\nBob ~Bobby\r\n";
  const std::string players = recordsOf({"Annie", "Bobby"});
  std::string fifty;
  std::string fiftyPlayers;
  // Makes 51 entries, P1 to P51, each with a record of its own, so that the number of entries is
  // the only thing to report.
  for (int i = 1; i <= 51; ++i) {
    fifty += "P ~P" + std::to_string(i) + "\r\n";
    fiftyPlayers += recordOf("P" + std::to_string(i));
  }
  struct Case {
    const char* what;
    std::string nameList;
    std::string playerFile;
    std::vector<Found> expected;
  };
  const std::string n = "namelist.dat";
  const std::string p = "players.dat";
  // The fifth value of a finding names its cause, and is empty when it stands by itself. For
  // example, a line feed without CR does not end a line, so Annie and Bobby become one entry whose
  // alias opens nothing, and both records are left unlisted: three findings caused by the first.
  // Likewise a blank record 2 hides the Bobby in record 3, so entry 2 opens no record and record 3
  // is unlisted, both because of early-end.
  const Case cases[] = {
      {"clean, a deleted record among them", names, players + recordOf("DELETED2"), {}},
      {"no tilde",
       names + "Cyrus\r\n",
       players,
       {{n, "entry", 3, "alias-opens-no-record", "no-tilde"}, {n, "line", 3, "no-tilde", ""}}},
      {"a comma",
       "Ann ~Annie\r\nBob, Jr ~Bobby\r\n",
       players,
       {{n, "entry", 2, "alias-opens-no-record", "comma"}, {n, "line", 2, "comma", ""}}},
      {"a comma before the tilde: the second entry has no BBS name",
       "Ann ~Annie\r\nBob,~Bobby\r\n",
       players,
       {{n, "entry", 2, "alias-opens-no-record", "comma"},
        {n, "line", 2, "comma", ""},
        {n, "line", 2, "empty-bbs-name", "comma"}}},
      {"a leading quote",
       "Ann ~Annie\r\n\"Bob ~Bobby\"\r\n",
       players,
       {{n, "line", 2, "leading-quote", ""}}},
      {"a line feed alone: two lines one entry, the records it meant unopened",
       "Ann ~Annie\nBob ~Bobby\r\n",
       players,
       {{n, "entry", 1, "alias-opens-no-record", "bare-line-feed"},
        {n, "line", 1, "bare-line-feed", ""},
        {p, "record", 1, "unlisted-record", "bare-line-feed"},
        {p, "record", 2, "unlisted-record", "bare-line-feed"}}},
      {"an empty BBS name",
       names + "~Cyrus\r\n",
       players + recordOf("Cyrus"),
       {{n, "line", 3, "empty-bbs-name", ""}}},
      {"control bytes in a name and in a record's text",
       "Ann ~Annie\r\nBob\t ~Bobby\r\n",
       recordOf("Annie") + recordWith("Bobby", &PlayerFields::guardName, "Re\x1b[2Jx"),
       {{n, "line", 2, "control-byte", ""}, {p, "record", 2, "control-byte", ""}}},
      {"an alias without a record",
       names + "Cy ~Cyrus\r\n",
       players,
       {{n, "entry", 3, "alias-opens-no-record", ""}}},
      {"two entries, one record",
       names + "Anne ~ANNIE\r\n",
       players,
       {{n, "entry", 3, "same-record", ""}}},
      {"the player data ended early: the records after it and their entries",
       names,
       recordOf("Annie") + std::string(240, ' ') + recordOf("Bobby"),
       {{n, "entry", 2, "alias-opens-no-record", "early-end"},
        {p, "record", 2, "early-end", ""},
        {p, "record", 3, "unlisted-record", "early-end"}}},
      {"a blank record with no player after it", names, players + std::string(240, ' '), {}},
      {"a record no entry opens",
       names,
       players + recordOf("Orphan"),
       {{p, "record", 3, "unlisted-record", ""}}},
      {"a partial last record", names, players + "Cy", {{p, "record", 3, "partial-record", ""}}},
      {"51 entries", fifty, fiftyPlayers, {{n, "", 0, "too-many-entries", ""}}},
      {"values the edit screen's commands refuse, a deleted record's too",
       names,
       recordWith("Annie", &PlayerFields::kills, "abc") +
           recordWith("Bobby", &PlayerFields::experience, " 0") +
           recordWith("DELETED2", &PlayerFields::escapeCode, "0120"),
       {{p, "record", 1, "refused-value", ""},
        {p, "record", 2, "refused-value", ""},
        {p, "record", 3, "refused-value", ""}}},
      {"money in range but wider than its field",
       names,
       recordWith("Annie", &PlayerFields::moneyOnHand, " 9e9") + recordOf("Bobby"),
       {{p, "record", 1, "refused-value", ""}}},
      {"an alias its command refuses, in a line that reads back whole",
       "Ann ~Annie\r\n\"Bob ~Bob, Jr\"\r\n",
       recordOf("Annie") + recordOf("Bob, Jr"),
       {{n, "line", 2, "leading-quote", ""}, {p, "record", 2, "refused-value", ""}}},
      {"a level outside 1 to 12",
       names,
       recordWith("Annie", &PlayerFields::level, "13") + recordOf("Bobby"),
       {{p, "record", 1, "level-out-of-range", ""}}},
      {"letters stored in upper case, as the commands store them",
       names,
       recordWith("Annie", &PlayerFields::weapon, "L") + recordOf("Bobby"),
       {}},
      {"a status string that does not end in its bar",
       names,
       recordWith("Annie", &PlayerFields::statusString, "     10  00    0    ") + recordOf("Bobby"),
       {{p, "record", 1, "status-shape", ""}}},
      {"a status string moved on by one: the values it shifts",
       names,
       recordWith("Annie", &PlayerFields::statusString, "      10  00    0   ") + recordOf("Bobby"),
       {{p, "record", 1, "status-shape", ""}, {p, "record", 1, "refused-value", "status-shape"}}},
  };
  for (const Case& c : cases) {
    // Both files are written anew for each case, so the cases can share one directory.
    dir.write("namelist.dat", c.nameList);
    dir.write("players.dat", c.playerFile);
    // The cases are const, so a copy is sorted.
    auto expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(check(), expected) << c.what;
  }
}

TEST_F(PlayerReportsTest, TheTextFormNamesTheFileThePlaceAndWhatIsWrongThenSums) {
  // Byte 81 is a u with diaeresis in CP437; the report has to print it as the UTF-8 bytes C3 BC.
  // The second entry has no record, which makes the single finding.
  dir.write("namelist.dat", "Ann ~Annie\r\nCy ~Cyr\x81s\r\n");
  dir.write("players.dat", recordOf("Annie"));
  // Starts at a value that finish() has to replace, and lives outside the scope so that it
  // outlasts the report.
  int status = -1;
  {
    cli::ReportOutput output(reportPath());
    // With false the report is in text form, where the string given to finish() names what was
    // checked in the closing sum.
    cli::FindingReport report(output, false, ordedit::playerFindingKinds);
    ordedit::checkPlayerFiles(storage::GameDirectory(dir.prefix()), report);
    status = report.finish("namelist.dat and players.dat");
  }
  EXPECT_EQ(status, cli::checkFoundStatus);
  EXPECT_EQ(readReport(),
            "namelist.dat entry 2: alias \"Cyr\xc3\xbcs\" opens no record of players.dat\n"
            "check: 1 finding in namelist.dat and players.dat\n");
}

// The blank record that ends the player data comes first, though a finding of the record before
// it was found first, with what it hides folded into one line under it; in JSON each finding it
// causes names it.
TEST_F(PlayerReportsTest, ACauseComesFirstWithWhatItCausesFoldedUnderIt) {
  dir.write("namelist.dat", "Ann ~Annie\r\nBob ~Bobby\r\nCy ~Cyrus\r\n");
  // Record 2 is blank, so Bobby and Cyrus in records 3 and 4 cannot be reached. That makes six
  // findings: the early end, two unlisted records, two entries that open nothing, and Annie's bad
  // kills. Four of them are caused by the first.
  dir.write("players.dat", recordWith("Annie", &PlayerFields::kills, "abc") +
                               std::string(240, ' ') + recordsOf({"Bobby", "Cyrus"}));
  // Writes the report in either form from the same files. The output is destroyed when the
  // function returns, so the report can be read right after the call.
  const auto report = [&](bool json) {
    cli::ReportOutput output(reportPath());
    cli::FindingReport findings(output, json, ordedit::playerFindingKinds);
    ordedit::checkPlayerFiles(storage::GameDirectory(dir.prefix()), findings);
    EXPECT_EQ(findings.finish("namelist.dat and players.dat"), cli::checkFoundStatus);
  };
  report(false);
  // The bad kills value is in record 1, yet it is printed after the blank record 2, because
  // findings that cause others come first. The sum still counts the folded ones: 6 in all, 4 of
  // them caused.
  EXPECT_EQ(readReport(),
            "players.dat record 2: starts with a blank or a byte above 128, which ends the player "
            "data: the search by alias reaches no record after it\n"
            "  and, because of it, 2 records that no name-list entry opens and 2 entries whose "
            "alias opens no record\n"
            "players.dat record 1: kills \"abc\" is a value its edit-screen command refuses: Not "
            "a number.\n"
            "check: 6 findings in namelist.dat and players.dat, 4 of them caused by others\n");
  report(true);
  std::istringstream lines(readReport());
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  // ASSERT, because the checks below index up to objects[5].
  ASSERT_EQ(objects.size(), 6u);
  EXPECT_EQ(objects[0]["finding"], "early-end");
  EXPECT_FALSE(objects[0].contains("causedBy"));
  // A cause is named by its file, place and kind, without its message.
  const nlohmann::json cause = {{"file", "players.dat"}, {"record", 2}, {"finding", "early-end"}};
  // Objects 1 to 4 follow their cause directly; in JSON they are written out one by one instead of
  // being folded.
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(objects[i]["causedBy"], cause) << objects[i];
  // The whole object is compared once, so a member added, dropped or renamed in the JSON form
  // shows here.
  EXPECT_EQ(objects[3],
            nlohmann::json({{"file", "namelist.dat"},
                            {"entry", 2},
                            {"finding", "alias-opens-no-record"},
                            {"message", "alias \"Bobby\" opens no record of players.dat"},
                            {"causedBy", cause}}));
  EXPECT_EQ(objects[5]["finding"], "refused-value");
  EXPECT_FALSE(objects[5].contains("causedBy"));
}

TEST_F(PlayerReportsTest, AMissingFileIsAnErrorAndNeverCreated) {
  // Only the name list is written, so players.dat is missing when the check starts. Opening it in
  // a way that creates files would leave an empty one behind, which the last line rules out.
  dir.write("namelist.dat", "Ann ~Annie\r\n");
  cli::ReportOutput output(reportPath());
  cli::FindingReport report(output, false, ordedit::playerFindingKinds);
  EXPECT_THROW(ordedit::checkPlayerFiles(storage::GameDirectory(dir.prefix()), report),
               base::FatalError);
  EXPECT_FALSE(dir.exists("players.dat"));
}

// When two entries open one record, its bbsName is the first one's; CSV and JSON alike.
TEST_F(PlayerReportsTest, ExportNamesTheFirstOfTwoEntriesThatOpenOneRecord) {
  // Entries 2 and 3 both open record 1, since aliases match without regard to case. Entry 1 opens
  // record 2, so the order of the entries is not that of the records.
  dir.write("namelist.dat", "Bob ~Bobby\r\nAnn ~Annie\r\nAnne ~ANNIE\r\n");
  dir.write("players.dat", recordsOf({"Annie", "Bobby"}));
  for (const auto form : {ordedit::ExportForm::csv, ordedit::ExportForm::json}) {
    {
      cli::ReportOutput output(reportPath());
      ordedit::exportPlayers(storage::GameDirectory(dir.prefix()), form, output);
    }
    const std::string report = readReport();
    // The CSV text begins with the CR LF that ends the header, which ties the match to the start
    // of the first data row.
    const std::string first = form == ordedit::ExportForm::csv
                                  ? "\r\n1,false,Ann,Annie,"
                                  : R"({"record":1,"deleted":false,"bbsName":"Ann",)";
    EXPECT_NE(report.find(first), std::string::npos) << report;
    // The search covers the whole report. It does not hit the alias, since "Annie" does not
    // contain "Anne".
    EXPECT_EQ(report.find("Anne"), std::string::npos) << report;
  }
}

// RFC 4180 read back: quoted fields with doubled quotes, CR LF between rows.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  // Starts with one row holding one empty field, so there is always a field to append to. A small
  // parser of its own keeps this test of the export independent of the project's CSV reader.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Fetched anew for each character, because adding a field or a row can move the strings and
    // leave an older reference dangling.
    std::string& field = rows.back().back();
    if (quoted) {
      // Must be tested before the closing quote: inside quotes, two quotes stand for one. So
      // "Bo,""b""" reads as Bo,"b", its last quote being the one that closes the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // Commas and line ends inside quotes are plain data, which keeps the CR LF in the
        // fixture's recordTail from starting a new row.
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // The new row starts with one empty field, like the first; the line feed is then skipped, as
      // it has been used.
      rows.emplace_back(1);
      ++i;
    } else {
      // A CR or LF that is not part of a pair is kept as data, so an export with the wrong line
      // ends would give too few rows.
      field += c;
    }
  }
  // The final CR LF has opened one row more than there are. Text that did not end in CR LF would
  // lose its last real row here, so the row count checked by the caller catches that as well.
  rows.pop_back();  // after the last CR LF
  return rows;
}

// Builds on the reports fixture for its directory and report file, and adds a game whose first
// record holds text that is hard to export.
class PlayerExportTest : public PlayerReportsTest {
 protected:
  PlayerFields special;
  void SetUp() override {
    special.alias = "Ann\x81";  // CP437 u with diaeresis
    special.guardName = "Bo,\"b\"";
    // A line end inside a field has to survive both formats, quoted in CSV and escaped in JSON, as
    // do the two bytes above 127 once they are turned into UTF-8.
    special.recordTail = "tail\r\nwith a line end and \xb0\xdb";
    special.statusString = " ^ +!43 75x!+ ++12 |";
    // The first name has quotes, which CSV doubles and JSON escapes. The second entry opens no
    // record and must not add a row to the export.
    dir.write("namelist.dat", "Ann \"A\" `2x ~Ann\x81\r\nOld ~Nobody\r\n");
    PlayerFields deleted;
    deleted.alias = "DELETED2";
    PlayerFields orphan;
    orphan.alias = "Orphan";
    // Record 1 is the special one, 2 is deleted and 3 has no name-list entry, which covers both
    // values of deleted and a missing bbsName.
    dir.write("players.dat",
              playerRecordBytes(special) + playerRecordBytes(deleted) + playerRecordBytes(orphan));
  }
  std::string exported(ordedit::ExportForm form) {
    {
      cli::ReportOutput output(reportPath());
      ordedit::exportPlayers(storage::GameDirectory(dir.prefix()), form, output);
    }
    return readReport();
  }
  // The field values as exported: the record's fields as stored (the as-stored ones padded to
  // their width), in UTF-8.
  std::vector<std::string> expectedFields(const PlayerFields& fields) {
    // The expected values are cut from the raw record by the table of fields, so they do not pass
    // through the export code under test.
    const std::string bytes = playerRecordBytes(fields);
    std::vector<std::string> values;
    // Runs along by the width of each field, which relies on recordFields listing the fields in
    // the order of the record and without gaps.
    std::size_t column = 0;
    for (const auto& field : ordedit::recordFields) {
      std::string stored = bytes.substr(column, field.width);
      // Only blanks at the end are dropped. For a field of nothing but blanks the search gives
      // npos, and npos + 1 is 0, so the whole string is erased.
      if (field.loading == ordedit::Loading::trimmed)
        stored.erase(stored.find_last_not_of(' ') + 1);
      values.push_back(text::utf8FromCp437(stored));
      column += field.width;
    }
    return values;
  }
};

TEST_F(PlayerExportTest, CsvReadsBackFieldByField) {
  const auto rows = parseCsv(exported(ordedit::ExportForm::csv));
  // One header and three records. A fifth row would mean that the CR LF in recordTail was not
  // quoted.
  ASSERT_EQ(rows.size(), 4u);
  const auto& header = rows[0];
  // The columns are record, deleted and bbsName, then the 18 fields of the record, then the 16
  // values read from the status string. The indexes checked below are the edges of these groups: 3
  // and 20, 21 and 36.
  ASSERT_EQ(header.size(), 3 + 18 + 16u);
  EXPECT_EQ(header[0], "record");
  EXPECT_EQ(header[3], "alias");
  EXPECT_EQ(header[20], "recordTail");
  EXPECT_EQ(header[21], "canAttemptEscape");
  EXPECT_EQ(header[36], "storedAliveCharacter");
  // An unknown name gives the header's size, one past the last column, so only names that are in
  // the header may be asked for.
  const auto column = [&](std::string_view name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };

  const std::vector<std::string> expected[] = {expectedFields(special), {}, {}};
  // Row 0 is the header, so the row index is also the record number.
  for (std::size_t r = 1; r <= 3; ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), header.size()) << r;
    EXPECT_EQ(row[column("record")], std::to_string(r));
    EXPECT_EQ(row[column("deleted")], r == 2 ? "true" : "false");
  }
  EXPECT_EQ(rows[1][column("bbsName")], "Ann \"A\" `2x");
  EXPECT_EQ(rows[3][column("bbsName")], "");
  // The record's own fields start at column 3, after record, deleted and bbsName.
  for (std::size_t f = 0; f < 18; ++f) EXPECT_EQ(rows[1][3 + f], expected[0][f]) << header[3 + f];
  EXPECT_EQ(rows[1][column("alias")], "Ann\xc3\xbc");
  EXPECT_EQ(rows[1][column("guardName")], "Bo,\"b\"");
  EXPECT_EQ(rows[1][column("aliveState")], "N");
  EXPECT_EQ(rows[1][column("hasUnfairAdvantage")], "Y");
  // The status values are cut from " ^ +!43 75x!+ ++12 |" by position. Counting from 0, characters
  // 6 to 8 are "3 7", whose inner blank must stay, and character 1 is the "^" expected for
  // storedAliveCharacter.
  EXPECT_EQ(rows[1][column("bedpostNotches")], "3 7");
  EXPECT_EQ(rows[1][column("storedAliveCharacter")], "^");
  EXPECT_EQ(rows[3][column("alias")], "Orphan");
}

TEST_F(PlayerExportTest, JsonLinesReadBackFieldByField) {
  std::istringstream lines(exported(ordedit::ExportForm::json));
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 3u);
  const auto expected = expectedFields(special);
  // The members are looked up by the names in recordFields, so the table and the JSON have to
  // agree on every name as well as on the values.
  for (std::size_t f = 0; f < 18; ++f)
    EXPECT_EQ(objects[0][std::string(ordedit::recordFields[f].name)], expected[f])
        << ordedit::recordFields[f].name;
  // Compared as a number: a record exported as the text "1" would not be equal.
  EXPECT_EQ(objects[0]["record"], 1);
  EXPECT_EQ(objects[0]["bbsName"], "Ann \"A\" `2x");
  EXPECT_EQ(objects[0]["status"]["canAttemptEscape"], "Y");
  // Characters 15 to 17 of the status string, counted from 0, exported with the plus sign as they
  // stand.
  EXPECT_EQ(objects[0]["status"]["guessedCodesCount"], "+12");
  EXPECT_EQ(objects[1]["deleted"], true);
  // JSON can tell a missing name from an empty one and writes null for the record no entry opens,
  // where CSV has just an empty field.
  EXPECT_TRUE(objects[2]["bbsName"].is_null());
}

}  // namespace
