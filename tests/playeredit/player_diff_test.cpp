// ordedit diff: after a set, a rename and a delete, between two generations and with nothing
// changed, as JSON lines read back, each value as export shows it, across the windows of a
// large file, and the errors that name a generation or a file.
#include "player_diff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backup_generations.h"
#include "game_lock.h"
#include "ordedit_cli.h"
#include "player_file.h"
#include "player_records.h"
#include "report_output.h"
#include "session.h"
#include "subcommand_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::PlayerFields;
using test_support::playerRecordBytes;

const std::string nameList = "Ann Smith ~Annie\r\nBob Jones ~Bobby\r\nCid Vale ~Cyd\r\n";

// The other fields keep the defaults of PlayerFields, which the expected old values come from,
// such as kills 7 and guardName Rex.
std::string recordOf(const std::string& alias) {
  PlayerFields fields;
  fields.alias = alias;
  return playerRecordBytes(fields);
}

// The line breaks are dropped, and a text that ends in one gives no empty last line; an empty text
// gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A game of three players, and the subcommands run on it as the command line runs them.
struct PlayerGame {
  test_support::GameDirectory dir;

  // No backup is kept here, so a diff fails until a set or keepGeneration has made a generation.
  PlayerGame() {
    dir.write("namelist.dat", nameList);
    dir.write("players.dat", recordOf("Annie") + recordOf("Bobby") + recordOf("Cyd"));
  }

  test_support::SubcommandOutcome run(std::string_view name, cli::CommandLineChoice choice) const {
    choice.gameDirectory = dir.prefix();
    return test_support::runSubcommandOf(ordedit::commandLine, name, choice);
  }
  void set(const std::vector<std::string>& arguments) const {
    cli::CommandLineChoice choice;
    choice.arguments = arguments;
    const auto outcome = run("set", choice);
    // A failed ASSERT leaves this helper but not the test that called it, though the test is
    // marked as failed.
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }
  // With both times empty the newest generation is compared with the files now; with both given,
  // the first with the second. The status is 0 for no differences, 1 for some and 2 for an error.
  test_support::SubcommandOutcome diff(const std::string& when = {},
                                       const std::string& secondWhen = {},
                                       bool json = false) const {
    cli::CommandLineChoice choice;
    choice.when = when;
    choice.secondWhen = secondWhen;
    choice.json = json;
    return run("diff", choice);
  }
  // A generation of the files as they are, whether or not the newest holds them already.
  std::string keepGeneration() const {
    const storage::GameDirectory game(dir.prefix());
    // makeGeneration works under the game's lock, which is a local here and so is gone before a
    // later subcommand runs.
    const storage::GameLock lock(game, ordedit::playerFiles);
    return storage::makeGeneration(lock, storage::GenerationKind::start, storage::KeptGenerations{})
        .name;
  }
  // The list has its newest generation last. There must be at least one, since back() of an empty
  // vector is undefined.
  std::string newestGeneration() const {
    return storage::listGenerations(storage::GameDirectory(dir.prefix()), ordedit::playerFiles)
        .back()
        .name;
  }
};

TEST(PlayerDiffTest, AfterASetARenameOrADeleteItNamesWhatChanged) {
  struct Case {
    std::vector<std::string> set;
    std::vector<std::string> lines;  // before the summary
  };
  // The lines do not follow the order of the arguments: kills is given first and comes last.
  // Setting aliveState to N also brings hitPoints from 20 to 0, so two arguments make three
  // differences.
  const Case cases[] = {
      {{"Annie", "kills=12", "aliveState=N"},
       {R"(players.dat record 1 (Annie): aliveState "Y" -> "N")",
        R"(players.dat record 1 (Annie): hitPoints " 20" -> "0")",
        R"(players.dat record 1 (Annie): kills "7" -> "12")"}},
      {{"Bobby", "alias=Robby"},
       {R"(namelist.dat entry 2: removed "Bob Jones ~Bobby")",
        R"(namelist.dat entry 2: added "Bob Jones ~Robby")",
        R"(players.dat record 2 (Bobby): renamed to "Robby")"}},
      // The last entry moves into the gap: only the deleted one is a difference.
      {{"Annie", "alias=DELETED2"},
       {R"(namelist.dat entry 1: removed "Ann Smith ~Annie")",
        R"(players.dat record 1 (Annie): deleted)"}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh directory, so the set below finds no generation and keeps one
    // of the untouched files. That one is what diff compares with.
    const PlayerGame game;
    game.set(c.set);
    const auto outcome = game.diff();
    std::vector<std::string> expected = c.lines;
    expected.push_back("diff: " + std::to_string(c.lines.size()) + " differences from backups/" +
                       game.newestGeneration() + " to the files now");
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(linesOf(outcome.out), expected) << testing::PrintToString(c.set);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(PlayerDiffTest, BetweenTwoGenerationsAndWithNothingChanged) {
  const PlayerGame game;
  const std::string first = game.keepGeneration();
  const auto same = game.diff();
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "diff: no differences from backups/" + first + " to the files now\n");
  const auto sameJson = game.diff({}, {}, true);
  EXPECT_EQ(sameJson.status, 0);
  // The JSON form has no summary line, so equal files give no output and the status alone tells
  // the result.
  EXPECT_EQ(sameJson.out, "");

  game.set({"Bobby", "kills=12"});  // the files are as in the newest: no generation of its own
  // The files now hold kills 12, which the newest generation does not, so this set keeps them
  // first. The second generation therefore holds 12 and the files 13.
  game.set({"Bobby", "kills=13"});
  const std::string second = game.newestGeneration();
  ASSERT_NE(second, first);
  const std::string twelve = R"(players.dat record 2 (Bobby): kills "7" -> "12")";
  const auto between = game.diff(first, second);
  EXPECT_EQ(between.status, 1);
  EXPECT_EQ(between.out,
            twelve + "\ndiff: 1 difference from backups/" + first + " to backups/" + second + "\n");
  EXPECT_EQ(linesOf(game.diff().out).front(),
            R"(players.dat record 2 (Bobby): kills "12" -> "13")");
  EXPECT_EQ(linesOf(game.diff(second, first).out).front(),
            R"(players.dat record 2 (Bobby): kills "12" -> "7")");
}

// The expected object for one line about players.dat. For a whole record added or removed, field,
// old and new are null but their keys stay.
nlohmann::ordered_json recordLine(long record, const char* alias, const char* change,
                                  nlohmann::ordered_json field, nlohmann::ordered_json old,
                                  nlohmann::ordered_json now) {
  // ordered_json keeps keys as inserted and compares them in that order, so a line with the same
  // keys in another order would not match.
  return {{"file", "players.dat"}, {"record", record}, {"alias", alias}, {"change", change},
          {"field", field},        {"old", old},       {"new", now}};
}

nlohmann::ordered_json entryLine(long entry, const char* change, const char* bbsName,
                                 const char* alias) {
  return {{"file", "namelist.dat"},
          {"entry", entry},
          {"change", change},
          {"bbsName", bbsName},
          {"alias", alias}};
}

std::vector<nlohmann::ordered_json> parsedLines(const std::string& out) {
  std::vector<nlohmann::ordered_json> parsed;
  // Each line has to be a whole JSON document: parse throws on anything else, and the exception
  // fails the test.
  for (const std::string& line : linesOf(out))
    parsed.push_back(nlohmann::ordered_json::parse(line));
  return parsed;
}

// Players and entries added, removed and changed, and files that a side lacks, as JSON lines
// with the same keys in the same order on every line of a kind.
TEST(PlayerDiffTest, JsonLinesReadBackWithTheirKeys) {
  const PlayerGame game;
  const std::string first = game.keepGeneration();
  PlayerFields bobby;
  bobby.alias = "Bobby";
  bobby.kills = "9";
  // Hex 82 is é in code page 437, and the JSON shows it in UTF-8 as the bytes C3 A9.
  bobby.guardName = "R\x82x";
  // The files are written directly and not through set, so no generation is made and the first one
  // stays the newest.
  game.dir.write("players.dat",
                 recordOf("Annie") + playerRecordBytes(bobby) + recordOf("Cyd") + recordOf("Dee"));
  game.dir.write("namelist.dat", nameList + "Dee Ray ~Dee\r\n");
  using Json = nlohmann::ordered_json;
  const std::vector<Json> grown{
      entryLine(4, "added", "Dee Ray", "Dee"),
      recordLine(2, "Bobby", "changed", "kills", "7", "9"),
      recordLine(2, "Bobby", "changed", "guardName", "Rex", "R\xc3\xa9x"),
      recordLine(4, "Dee", "added", nullptr, nullptr, nullptr),
  };
  const auto outcome = game.diff({}, {}, true);
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(parsedLines(outcome.out), grown) << outcome.out;

  const std::string second = game.keepGeneration();
  const std::vector<Json> shrunk{
      entryLine(4, "removed", "Dee Ray", "Dee"),
      recordLine(2, "Bobby", "changed", "kills", "9", "7"),
      recordLine(2, "Bobby", "changed", "guardName", "R\xc3\xa9x", "Rex"),
      recordLine(4, "Dee", "removed", nullptr, nullptr, nullptr),
  };
  // Going back from the grown files to the first ones turns added into removed and swaps old with
  // new.
  EXPECT_EQ(parsedLines(game.diff(second, first, true).out), shrunk);

  // A missing file counts as an empty one: each of the four entries and four records in the newest
  // generation is reported as removed, with status 1 and not the 2 of an error.
  fs::remove(game.dir.file("namelist.dat"));
  fs::remove(game.dir.file("players.dat"));
  const std::vector<Json> gone{
      entryLine(1, "removed", "Ann Smith", "Annie"),
      entryLine(2, "removed", "Bob Jones", "Bobby"),
      entryLine(3, "removed", "Cid Vale", "Cyd"),
      entryLine(4, "removed", "Dee Ray", "Dee"),
      recordLine(1, "Annie", "removed", nullptr, nullptr, nullptr),
      recordLine(2, "Bobby", "removed", nullptr, nullptr, nullptr),
      recordLine(3, "Cyd", "removed", nullptr, nullptr, nullptr),
      recordLine(4, "Dee", "removed", nullptr, nullptr, nullptr),
  };
  const auto missing = game.diff({}, {}, true);
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_EQ(parsedLines(missing.out), gone);
}

// Two game directories of one record each, compared directly.
class RecordPairTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;

  // Only players.dat is written, so neither side has a name list and the report holds nothing
  // about one. A second call in the same test uses the directories again and overwrites the files.
  std::string diffOf(const PlayerFields& before, const PlayerFields& after) const {
    const fs::path a = dir.root() / "a";
    const fs::path b = dir.root() / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    writeFile(a / "players.dat", playerRecordBytes(before));
    writeFile(b / "players.dat", playerRecordBytes(after));
    return diffOfDirectories(a, b);
  }

  std::string diffOfDirectories(const fs::path& a, const fs::path& b) const {
    // The first strings are the names the summary uses, as in "from a to b". Each path ends in a
    // slash because GameDirectory takes a prefix.
    const cli::DiffSides sides{{"a", storage::GameDirectory(a.string() + "/"), std::nullopt},
                               {"b", storage::GameDirectory(b.string() + "/"), std::nullopt}};
    const std::string report = (dir.root() / "report.txt").string();
    {
      // output has a block of its own so that it is destroyed before the report is read back, with
      // nothing still held in it.
      cli::ReportOutput output(report);
      cli::DiffReport diff(output, false);
      ordedit::diffPlayerFiles(sides, diff);
      diff.finish(sides);
    }
    return readFile(report);
  }

  static void writeFile(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

std::string statusWith(std::size_t place, char stored) {
  std::string status = PlayerFields().statusString;
  // place counts from 1 and must lie within the string: statusWith(2, '^') changes the character
  // at index 1.
  status[place - 1] = stored;
  return status;
}

// Each value as export names and shows it: the status values one by one, the stored alive
// character and the status string only where no value tells the change.
TEST_F(RecordPairTest, EachValueAsExportShowsIt) {
  struct Case {
    const char* what;
    std::function<void(PlayerFields&)> before;
    std::function<void(PlayerFields&)> after;
    std::vector<std::string> lines;  // after "players.dat record 1 (Annie): "
  };
  const auto status = [](std::size_t place, char stored) {
    // Captured by value, because place and stored are gone by the time a case calls the returned
    // function.
    return [=](PlayerFields& f) { f.statusString = statusWith(place, stored); };
  };
  const auto keep = [](PlayerFields&) {};
  // A change in the status string is named by the value it alters: place 1 is canAttemptEscape,
  // place 2 aliveState. From x to z at place 2 no state changes, so the stored character is shown;
  // + to x at place 13 alters no value, so the whole string is.
  const Case cases[] = {
      {"a flag", keep, status(1, '!'), {R"(canAttemptEscape "Y" -> "N")"}},
      {"the alive state, not its character too",
       keep,
       status(2, '^'),
       {R"(aliveState "Y" -> "N")"}},
      {"an alive character of no state",
       status(2, 'x'),
       status(2, 'z'),
       {R"(storedAliveCharacter "x" -> "z")"}},
      {"a flag's byte that its value hides",
       status(13, '+'),
       status(13, 'x'),
       {"statusString \"" + statusWith(13, '+') + "\" -> \"" + statusWith(13, 'x') + "\""}},
      {"the bar",
       keep,
       status(20, 'x'),
       {"statusString \"" + statusWith(20, '|') + "\" -> \"" + statusWith(20, 'x') + "\""}},
      {"a counter and a field",
       [](PlayerFields& f) { f.bribe = "50"; },
       [](PlayerFields& f) {
         // guessedCodesCount is three characters wide from place 16, so "0  " becomes "4  ".
         f.statusString = statusWith(16, '4');
         f.bribe = "75";
       },
       {R"(guessedCodesCount "0  " -> "4  ")", R"(bribe "50" -> "75")"}},
      {"a code page 437 letter",
       keep,
       [](PlayerFields& f) { f.guardName = "R\x82x"; },
       {"guardName \"Rex\" -> \"R\xc3\xa9x\""}},
  };
  for (const Case& c : cases) {
    PlayerFields before;
    PlayerFields after;
    // Both sides need the same alias, or a rename would be reported too.
    before.alias = after.alias = "Annie";
    c.before(before);
    c.after(after);
    std::string expected;
    for (const std::string& line : c.lines)
      expected += "players.dat record 1 (Annie): " + line + "\n";
    expected += "diff: " + std::to_string(c.lines.size()) +
                (c.lines.size() == 1 ? " difference" : " differences") + " from a to b\n";
    EXPECT_EQ(diffOf(before, after), expected) << c.what;
  }
  PlayerFields deleted;
  deleted.alias = "DELETED2";
  PlayerFields back;
  back.alias = "Anna";
  // From DELETED2 to a name counts as a rename, while a change to DELETED2 is reported as deleted.
  EXPECT_EQ(diffOf(deleted, back),
            "players.dat record 1 (DELETED2): renamed to \"Anna\"\ndiff: 1 difference from a to "
            "b\n");
}

// Files of many windows each, read side by side: the differences in the first window, in a
// later one and at the end, and the records only the longer file holds.
TEST_F(RecordPairTest, LargeFilesAreComparedRecordByRecordAcrossTheirWindows) {
  constexpr int count = 9000;
  std::string before;
  std::string after;
  for (int number = 1; number <= count + 2; ++number) {
    PlayerFields fields;
    fields.alias = "P" + std::to_string(number);
    if (number <= count) before += playerRecordBytes(fields);
    // before has its copy of the record already, so kills 8 reaches after alone. Records 9001 and
    // 9002 are likewise in after alone and come out as added.
    if (number == 1 || number == 4400 || number == count) fields.kills = "8";
    after += playerRecordBytes(fields);
  }
  const fs::path a = dir.root() / "a";
  const fs::path b = dir.root() / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  writeFile(a / "players.dat", before);
  writeFile(b / "players.dat", after);
  EXPECT_EQ(diffOfDirectories(a, b),
            "players.dat record 1 (P1): kills \"7\" -> \"8\"\n"
            "players.dat record 4400 (P4400): kills \"7\" -> \"8\"\n"
            "players.dat record 9000 (P9000): kills \"7\" -> \"8\"\n"
            "players.dat record 9001 (P9001): added\n"
            "players.dat record 9002 (P9002): added\n"
            "diff: 5 differences from a to b\n");
}

TEST(PlayerDiffTest, AGenerationThatIsNotThereOrALinkInOneIsNamed) {
  const PlayerGame game;
  const auto none = game.diff();
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "ordedit diff: No backup generations\n");

  const std::string kept = game.keepGeneration();
  // The unknown generation is tried once as the first and once as the second. c_str() gives both
  // pairs the same type, as the list in braces needs.
  for (const auto& [when, second] : {std::pair{"1999", ""}, std::pair{kept.c_str(), "1999"}}) {
    const auto absent = game.diff(when, second);
    EXPECT_EQ(absent.status, 2) << when << " " << second;
    EXPECT_EQ(absent.err, "ordedit diff: No backup generation 1999\n");
    EXPECT_EQ(absent.out, "");
  }

  // A link where the generation's file was is not followed, and nothing is reported from it.
  const fs::path copy = game.dir.game() / "backups" / kept / "players.dat";
  fs::remove(copy);
  // A relative target is resolved from the link's own directory, so this leads to the game's live
  // players.dat. The file is there to be read, and the refusal comes from the link alone.
  // create_symlink fails if the path exists, hence the remove before it.
  fs::create_symlink("../../players.dat", copy);
  const auto linked = game.diff();
  EXPECT_EQ(linked.status, 2);
  EXPECT_NE(linked.err.find("backups/" + kept + "/players.dat is a symbolic link"),
            std::string::npos)
      << linked.err;
  EXPECT_EQ(linked.out, "");
}

}  // namespace
