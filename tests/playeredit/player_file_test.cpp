// players.dat: taking fields out of records, the edit screen's save of one record in place,
// the scans (the search by alias, the count and the steps through the deleted records), and
// the packing of the status string.
#include "player_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "history.h"
#include "mapped_file.h"
#include "namelist.h"
#include "record_visit.h"
#include "save_player.h"
#include "session.h"

namespace {

using ordedit::Direction;
using ordedit::PlayerRecord;
using ordedit::StatusFields;

// The 18 widths add up to 238, so a 240-byte record ends in two bytes that belong to no field. The
// order is that of the record layout; changing one width shifts the fields after it in each record
// built below.
constexpr std::array<std::size_t, 18> fieldWidths{15, 8, 8,  1, 4, 20, 1,  1, 8,
                                                  8,  2, 10, 2, 1, 3,  10, 8, 128};

// A 240-byte record from field texts in record order, each space-filled to its width;
// fields not given are spaces.
std::string record(std::initializer_list<std::string> fields) {
  // The widths are taken by position, so a field can be left out only at the end; one in the
  // middle is given as "". A 19th field would make at() throw.
  std::string bytes;
  std::size_t i = 0;
  for (const auto& field : fields) {
    std::string text = field;
    // resize cuts as well as fills: a text wider than its field loses its end here and does not
    // push the later fields along.
    text.resize(fieldWidths.at(i++), ' ');
    bytes += text;
  }
  // Fills the fields not given and the two bytes after the last field, so that even a record with
  // an alias alone is 240 bytes long.
  bytes.resize(ordedit::recordSize, ' ');
  return bytes;
}

std::string aliasRecord(const std::string& alias) {
  return record({alias});
}

// Every third byte is a space, starting with the first, and the rest run from 0x81 up to 0xff. A
// load that trimmed the tail's front, or treated bytes above 127 as text, would change it.
std::string tailPattern() {
  std::string tail;
  for (int i = 0; i < 128; ++i) tail += static_cast<char>(i % 3 == 0 ? ' ' : 0x80 + i);
  return tail;
}

// The pieces follow the positions of the status string: 1 to 6, 7 to 9, 10, 11, 12 to 15, 16 to
// 18, 19 and the bar at 20. Together they are exactly 20 characters.
const std::string sampleStatus =
    " ^ +!3"
    "12 "
    "4"
    "5"
    "! ! "
    "7  "
    "+"
    "|";

// Must stay below sampleStatus: both are built at program start in the order they stand here, and
// this one copies the other. The leading spaces in the numbers are deliberate, since loading has
// to keep them.
const std::string sampleRecord =
    record({"Mixed Case", " 100", " 2500", "M", "0101", sampleStatus, "c", " ", " 50", " 1234",
            " 5", "01-02-2024", " 3", "2", " 7", "Brutus", " 40", tailPattern()});

class PlayerFileTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  // Set in SetUp, once dir exists and its prefix is known. A test may point it elsewhere, as the
  // one for a missing directory does.
  storage::GameDirectory game;
  PlayerRecord player;  // the record as the operator left it, for saveRecord
  void SetUp() override { game = storage::GameDirectory(dir.prefix()); }
  // Joins the records as they are, without padding, so a test can end the file with a short piece.
  void writePlayers(const std::vector<std::string>& records) const {
    std::string bytes;
    for (const auto& r : records) bytes += r;
    dir.write("players.dat", bytes);
  }
  // The edit screen's save of `player` as record `number`, the name list left alone. The
  // record was opened as players.dat holds it now, so it is written as edited.
  void saveRecord(long number) {
    // A missing file counts as empty, so the first save into a new directory can be tested too.
    const std::string file = dir.exists("players.dat") ? dir.read("players.dat") : "";
    // Records count from 1: record 6 starts at byte 1200. Numbers below 1 are held at offset 0,
    // since a negative value turned into size_t would be huge; the number itself goes to the save
    // unchanged, for the save to refuse.
    const auto offset = static_cast<std::size_t>(std::max(number - 1, 0L)) * ordedit::recordSize;
    ordedit::RecordVisit visit;
    visit.number = number;
    // substr throws when it starts past the end, hence the test of the offset. A record that is
    // not in the file loads from "", which gives zero bytes.
    visit.loaded = ordedit::playerFromRecord(offset < file.size() ? file.substr(offset, 240) : "");
    visit.edited = player;
    // The status is unpacked from the same string that player holds, so a test sets statusString
    // alone and the two stay in step.
    visit.status = ordedit::unpackStatusString(player.statusString);
    ordedit::NameList list;
    ordedit::saveActivePlayer(game, list, 0, visit, storage::historyRunNow("ordedit", "screen"));
  }
  // The record the search by alias finds: its number (0: none) and its fields.
  ordedit::FoundRecord found(const std::string& alias) const {
    // No match becomes an empty FoundRecord, so tests can compare its number with 0 without
    // unwrapping an optional.
    return ordedit::findRecord(game, alias).value_or(ordedit::FoundRecord{});
  }
};

// Trimming takes spaces off the end only: " 100" keeps its leading space. The weapon, the defense
// and the tail come back as stored. The search uses another letter case than the file.
TEST_F(PlayerFileTest, LoadsEveryFieldTrimmedOrAsStoredAndSavesTheSameBytes) {
  writePlayers({aliasRecord("Other"), sampleRecord});
  const ordedit::FoundRecord mixed = found("mixed case");
  const PlayerRecord& p = mixed.player;
  EXPECT_EQ(p.alias, "Mixed Case");
  EXPECT_EQ(p.moneyOnHand, " 100");
  EXPECT_EQ(p.moneyInStash, " 2500");
  EXPECT_EQ(p.sex, "M");
  EXPECT_EQ(p.escapeCode, "0101");
  EXPECT_EQ(p.statusString, sampleStatus);
  EXPECT_EQ(p.weapon, "c");
  EXPECT_EQ(p.defense, " ");  // as stored: a space stays
  EXPECT_EQ(p.hitPoints, " 50");
  EXPECT_EQ(p.experience, " 1234");
  EXPECT_EQ(p.level, " 5");
  EXPECT_EQ(p.lastPlayDate, "01-02-2024");
  EXPECT_EQ(p.closetFights, " 3");
  EXPECT_EQ(p.playerFights, "2");
  EXPECT_EQ(p.kills, " 7");
  EXPECT_EQ(p.guardName, "Brutus");
  EXPECT_EQ(p.bribe, " 40");
  EXPECT_EQ(p.recordTail, tailPattern());
  EXPECT_EQ(mixed.number, 2);

  player = p;
  // Saving the values just loaded has to give back the very same bytes, which shows that trimming
  // on load and padding on save undo each other, and that the record before it is not touched.
  saveRecord(2);
  EXPECT_EQ(dir.read("players.dat"), aliasRecord("Other") + sampleRecord);
}

// A count that is blank, not a number, zero or negative loads as "0", so " 0" loses its space. A
// positive count keeps its stored form: " 9" stays " 9".
TEST_F(PlayerFileTest, FightCountsOfZeroOrLessLoadAsZero) {
  struct Case {
    std::string closet, player, wantCloset, wantPlayer;
  };
  for (const Case& c :
       {Case{"-1", " ", "0", "0"}, Case{"", "0", "0", "0"}, Case{"ab", "x", "0", "0"},
        Case{" 0", "-", "0", "0"}, Case{" 9", "3", " 9", "3"}, Case{"12", "1", "12", "1"}}) {
    writePlayers(
        {record({"Al", "", "", " ", "", "", " ", "", "", "", "", "", c.closet, c.player})});
    const PlayerRecord al = found("Al").player;
    EXPECT_EQ(al.closetFights, c.wantCloset) << "[" << c.closet << "]";
    EXPECT_EQ(al.playerFights, c.wantPlayer) << "[" << c.player << "]";
    EXPECT_EQ(al.sex, "");      // trimmed: a space goes
    EXPECT_EQ(al.weapon, " ");  // as stored: a space stays
  }
}

TEST_F(PlayerFileTest, ShortLastRecordAndRecordsPastTheEndReadAsZeroBytes) {
  // The cut at 100 falls inside guardName, which takes bytes 92 to 101. The bribe starts at 102
  // and the tail at 110, so both lie wholly past the end and read as zero bytes.
  dir.write("players.dat", aliasRecord("Other") + sampleRecord.substr(0, 100));
  const ordedit::FoundRecord mixed = found("Mixed Case");
  EXPECT_EQ(mixed.number, 2);
  EXPECT_EQ(mixed.player.bribe, std::string(8, '\0'));
  EXPECT_EQ(mixed.player.recordTail, std::string(128, '\0'));

  // A record past the end, as a save's merge reads it.
  const PlayerRecord pastTheEnd = ordedit::playerFromRecord("");
  EXPECT_EQ(pastTheEnd.alias, std::string(15, '\0'));  // only spaces are trimmed
  // Zero bytes are no positive number, so the fight counts become "0" while the alias keeps its 15
  // zero bytes.
  EXPECT_EQ(pastTheEnd.closetFights, "0");
  EXPECT_EQ(pastTheEnd.playerFights, "0");
  // Still 240 + 100 bytes: the search fills up the short record in memory and leaves the file's
  // length alone.
  EXPECT_EQ(dir.read("players.dat").size(), 340u);
}

TEST_F(PlayerFileTest, RecordNumbersBelowOneStopWithBadRecordNumber) {
  writePlayers({sampleRecord});
  for (long n : {0L, -1L}) {
    try {
      saveRecord(n);
      // Reached only when the save did not throw.
      ADD_FAILURE() << "save " << n;
    } catch (const base::FatalError& error) {
      EXPECT_STREQ(error.what(), "Bad record number");
    }
  }
  // The refusal has to come before any byte is written.
  EXPECT_EQ(dir.read("players.dat"), sampleRecord);
}

TEST_F(PlayerFileTest, SaveChangesExactlyTheBytesOfItsRecord) {
  const std::vector<std::string> records{record({"Ann"}), record({"Bob"}), record({"Cy"})};
  struct Case {
    long number;
    std::size_t offset;
    std::size_t sizeAfter;
  };
  // Records 1 to 3 are replaced in place. Record 4 starts at 720, exactly the old end, and is
  // appended. Record 6 starts at 1200, so bytes 720 to 1199 become a gap.
  for (const Case& c : {Case{1, 0, 720}, Case{2, 240, 720}, Case{3, 480, 720}, Case{4, 720, 960},
                        Case{6, 1200, 1440}}) {
    writePlayers(records);
    std::string before = dir.read("players.dat");
    player.alias = "New";
    player.statusString = sampleStatus;
    saveRecord(c.number);
    std::string expected = before;
    expected.resize(c.sizeAfter, '\0');  // a gap past the old end holds zero bytes
    // The fields of player that the test does not set are empty and are written as spaces, just as
    // record() fills the ones left out.
    expected.replace(c.offset, 240, record({"New", "", "", "", "", sampleStatus}));
    EXPECT_EQ(dir.read("players.dat"), expected) << "record " << c.number;
  }
}

// Each value is cut on the right to its width: " 10" in two bytes becomes " 1", " 3" in one byte
// becomes a space, and " 1.234568E+07" in eight becomes " 1.23456".
TEST_F(PlayerFileTest, OverWideFieldsAreCutSoTheLayoutNeverShifts) {
  PlayerRecord& p = player;
  p.alias = "An alias far too long";
  p.closetFights = " 10";
  p.playerFights = " 3";
  p.statusString = std::string(19, ' ') + "|extra";
  p.bribe = " 1.234568E+07";
  p.recordTail = std::string(130, 't');
  saveRecord(1);
  EXPECT_EQ(dir.read("players.dat"),
            record({"An alias far to", "", "", "", "", std::string(19, ' ') + "|", "", "", "", "",
                    "", "", " 1", " ", "", "", " 1.23456", std::string(128, 't')}));
}

TEST_F(PlayerFileTest, MissingFileIsCreatedEmptyByTheFirstOperation) {
  EXPECT_FALSE(ordedit::findRecord(game, "Ann"));
  ASSERT_TRUE(dir.exists("players.dat"));
  EXPECT_EQ(dir.read("players.dat"), "");

  // Removed before each further operation, so that each one has to create the file by itself.
  std::filesystem::remove(dir.game() / "players.dat");
  EXPECT_EQ(ordedit::countDeletedRecords(game), 0u);
  EXPECT_TRUE(dir.exists("players.dat"));

  std::filesystem::remove(dir.game() / "players.dat");
  EXPECT_FALSE(ordedit::nearestDeleted(game, 0, ordedit::Direction::forward));
  EXPECT_TRUE(dir.exists("players.dat"));
}

TEST_F(PlayerFileTest, MissingGameDirectoryStopsWithPathNotFound) {
  // The prefix is put directly in front of file names, so the directory has to end in a slash.
  game = storage::GameDirectory(dir.prefix() + "nowhere/");
  try {
    ordedit::findRecord(game, "Ann");
    ADD_FAILURE();
  } catch (const base::FatalError& error) {
    EXPECT_STREQ(error.what(), "Path not found");
  }
}

struct SearchCase {
  const char* label;
  std::vector<std::string> aliases;  // one record each
  std::string wanted;
  long foundAt;  // 0: not found
};

TEST_F(PlayerFileTest, FindRecordCases) {
  const std::string zero(15, '\0');
  // The search compares a record first and only then asks whether its first byte ends the data: a
  // byte up to 32, or from 129 on, ends it, but a record that matches is still found. Literals
  // such as "\x81" "Dot" are split because D is a hex digit and would otherwise join the escape.
  const std::vector<SearchCase> cases{
      {"letter case ignored, stored form kept", {"Ann", "Mixed Case"}, "mIXED cASE", 2},
      {"wanted alias not trimmed", {"Ann", "Bob"}, "Bob ", 0},
      {"first of two duplicates", {"Ann", "Bob", "BOB"}, "bob", 2},
      {"blank record ends the data", {"Ann", "", "Cy"}, "Cy", 0},
      {"zero byte record ends the data", {"Ann", zero, "Cy"}, "Cy", 0},
      {"byte 129 or more ends the data",
       {"Ann",
        "\x81"
        "Dot",
        "Cy"},
       "Cy",
       0},
      {"byte 32 or less before the letter ends it",
       {"\x1f"
        "Ann",
        "Cy"},
       "Cy",
       0},
      {"byte 128 does not end it",
       {"\x80"
        "Ann",
        "Cy"},
       "Cy",
       2},
      {"a match may start with byte 129 or more",
       {"Ann",
        "\x81"
        "Dot"},
       "\x81"
       "dot",
       2},
      {"a match may start with a space", {"Ann", " Lead"}, " LEAD", 2},
      {"only a-z change case", {"\xe4ngel"}, "\xc4NGEL", 0},
      {"deleted records take part", {"Deleted2", "Ann"}, "DELETED2", 1},
      {"empty file", {}, "Ann", 0},
      {"an empty alias finds no blank record", {"Ann", "", "Cy"}, "", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> records;
    for (const auto& alias : c.aliases) records.push_back(aliasRecord(alias));
    writePlayers(records);
    const ordedit::FoundRecord met = found(c.wanted);
    EXPECT_EQ(met.number, c.foundAt) << c.label;
    if (met.number != 0) {
      // The alias has to come back in the file's letter case, not in that of the search.
      EXPECT_EQ(met.player.alias, c.aliases[static_cast<std::size_t>(c.foundAt - 1)]) << c.label;
    }
  }
}

// How many records a scan takes at a time: the window of a file read for one scan.
long recordsPerWindow() {
  // The file's content does not matter here; a MappedFile is made just to ask for its window size.
  // The tests below place records by this number, so they still meet the window edges if the size
  // changes.
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const storage::MappedFile file(fd, ordedit::recordSize, "/dev/null", "test");
  close(fd);
  return static_cast<long>(file.windowSize() / ordedit::recordSize);
}

// The number of the deleted record a step from record `from` meets, or 0.
long stepFrom(const storage::GameDirectory& game, long from, Direction direction) {
  const auto found = ordedit::nearestDeleted(game, from, direction);
  return found ? found->number : 0;
}

// The record numbers that steps from record `from` meet, each step from the one before.
std::vector<long> stepsFrom(const storage::GameDirectory& game, long from, Direction direction,
                            int steps) {
  std::vector<long> met;
  // The assignment inside push_back hands each result on as the next start. A step that finds
  // nothing gives 0, and the next one then starts from 0.
  for (int i = 0; i < steps; ++i) met.push_back(from = stepFrom(game, from, direction));
  return met;
}

TEST_F(PlayerFileTest, ScansRunAcrossWindows) {
  const long perWindow = recordsPerWindow();
  const long count = 2 * perWindow + 1;  // the last is a short piece, alone in its window
  std::vector<std::string> records;
  for (long n = 1; n <= count; ++n) records.push_back(aliasRecord("P" + std::to_string(n)));
  // The last record of the first window and the first two of the second: a scan that lost or
  // repeated a record at the edge would give a wrong count or wrong steps.
  for (long n : {perWindow, perWindow + 1, perWindow + 2})
    records[static_cast<std::size_t>(n - 1)] = aliasRecord("DELETED2");
  // Twenty bytes still hold the whole 15-byte alias, so this piece counts as a deleted record.
  records.back() = aliasRecord("DELETED2").substr(0, 20);
  // This lies inside the second window only while a window holds at least 500 records; with fewer
  // it would fall on the last record or past it.
  records[static_cast<std::size_t>(perWindow + 500 - 1)] = aliasRecord("Wanted");
  writePlayers(records);

  EXPECT_EQ(found("wanted").number, perWindow + 500);
  EXPECT_EQ(ordedit::countDeletedRecords(game), 4u);
  EXPECT_EQ(stepsFrom(game, 0, Direction::forward, 5),
            (std::vector<long>{perWindow, perWindow + 1, perWindow + 2, count, perWindow}));
  // Going backward from the first deleted record leads straight round to the last one, and the
  // fifth step starts the circle again.
  EXPECT_EQ(stepsFrom(game, perWindow, Direction::backward, 5),
            (std::vector<long>{count, perWindow + 2, perWindow + 1, perWindow, count}));
}

TEST_F(PlayerFileTest, DeletedRecordsAreCountedAndSteppedRoundInFileOrder) {
  // Records 1, 4, 8 and 9 count as deleted: the alias must be DELETED2 in any letter case, with
  // nothing before or after it. Unlike the search by alias, these scans run on past the blank
  // record 3 and the zero byte record 5.
  const std::vector<std::string> nine{
      aliasRecord("deleted2"),  aliasRecord("Ann"),      aliasRecord(""),
      aliasRecord("DELETED2"),  std::string(240, '\0'),  aliasRecord("DELETED2X"),
      aliasRecord(" DELETED2"), aliasRecord("DeLeTeD2"), aliasRecord("DELETED2").substr(0, 20)};
  writePlayers(nine);
  EXPECT_EQ(ordedit::countDeletedRecords(game), 4u);
  EXPECT_EQ(stepsFrom(game, 0, Direction::forward, 5), (std::vector<long>{1, 4, 8, 9, 1}));
  EXPECT_EQ(stepsFrom(game, 1, Direction::backward, 5), (std::vector<long>{9, 8, 4, 1, 9}));
  // From a record the file no longer holds: round from the start, or from the end.
  EXPECT_EQ(stepFrom(game, 50, Direction::forward), 1);
  EXPECT_EQ(stepFrom(game, 50, Direction::backward), 9);

  // A step gives the record it finds.
  writePlayers({aliasRecord("Ann"), record({"DELETED2", " 7", "", "", "", "", "", "", "", "", "",
                                            "", "", "", "", "Fido"})});
  for (const Direction direction : {Direction::forward, Direction::backward}) {
    // Starting on the only deleted record, a step goes through the whole file and comes back to
    // that same record.
    const auto met = ordedit::nearestDeleted(game, 2, direction);  // the only one, again
    ASSERT_TRUE(met);
    EXPECT_EQ(met->number, 2);
    EXPECT_EQ(met->player.guardName, "Fido");
    EXPECT_EQ(met->player.moneyOnHand, " 7");
  }

  writePlayers({aliasRecord("Ann"), aliasRecord("Bob")});
  EXPECT_EQ(ordedit::countDeletedRecords(game), 0u);
  // With no deleted record a step must stop after one round and find nothing.
  EXPECT_EQ(stepFrom(game, 0, Direction::forward), 0);
  EXPECT_EQ(stepFrom(game, 1, Direction::backward), 0);
}

// The game may cut players.dat short at any moment. A scan that meets the cut on a mapped
// window must end there, as reading would, and never fault.
TEST_F(PlayerFileTest, AFileCutShortUnderARunningScanEndsTheScanThere) {
  const long perWindow = recordsPerWindow();
  // Always even, so count - 1 is odd and never a multiple of 100: that record holds a P alias the
  // search can look for, close to the end of the file.
  const long count = 6 * perWindow;
  std::string bytes;
  for (long n = 1; n <= count; ++n)
    bytes += aliasRecord(n % 100 == 0 ? "DELETED2" : "P" + std::to_string(n));
  const std::string path = dir.prefix() + "players.dat";
  for (int round = 0; round < 24; ++round) {
    // The round before has cut the file, so it is written whole again.
    dir.write("players.dat", bytes);
    // Cut at a window's end, in the middle of a record, or to nothing; sooner or later.
    const long cutRecords = (round % 3) * 2 * perWindow + (round % 3 == 1 ? 17 : 0);
    // The cut falls after 0, 2 * perWindow + 17 or 4 * perWindow records, and odd rounds add 100
    // bytes to land inside a record. Round 5 thus cuts 100 bytes after record 4 * perWindow.
    const off_t cut = static_cast<off_t>(cutRecords) * 240 + (round % 2 == 0 ? 0 : 100);
    // Holds the cutter back until the scan is about to start, so that its delay runs from there
    // and not from the creation of the thread.
    std::atomic<bool> started{false};
    std::thread cutter([&] {
      while (!started) std::this_thread::yield();
      // The delay grows by 100 microseconds every three rounds, from 0 to 700, so the cut can come
      // before, during or after the scans.
      std::this_thread::sleep_for(std::chrono::microseconds(100 * (round / 3)));
      EXPECT_EQ(truncate(path.c_str(), cut), 0);
    });
    started = true;
    const std::size_t deleted = ordedit::countDeletedRecords(game);
    const long foundAt = found("P" + std::to_string(count - 1)).number;
    // The thread uses started, cut and path by reference, so it has to end before the round does.
    cutter.join();
    // Where the cut meets the scan varies from run to run, so only bounds can be checked. Records
    // before the cut are there throughout and their deleted ones must be counted; the full file's
    // number is the most there can be.
    EXPECT_GE(deleted, static_cast<std::size_t>(cutRecords / 100)) << "round " << round;
    EXPECT_LE(deleted, static_cast<std::size_t>(count / 100)) << "round " << round;
    // The search may miss the record once it is cut away, but it must not report another number.
    if (foundAt != 0) {
      EXPECT_EQ(foundAt, count - 1) << "round " << round;
    }
  }
}

// A FIFO in place of the file is refused by name, never waited on for a writer.
TEST_F(PlayerFileTest, APlayerFileThatIsNoRegularFileIsRefusedUnread) {
  const std::string path = dir.prefix() + "players.dat";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string refusal = path + " is a FIFO, not a regular file; it is left as it is";
  // Both ways of scanning have to refuse the file with the same words.
  for (const auto& scan : std::vector<std::function<void()>>{
           [&] { ordedit::countDeletedRecords(game); }, [&] { ordedit::findRecord(game, "P1"); }}) {
    try {
      scan();
      ADD_FAILURE() << "not refused";
    } catch (const base::FatalError& error) {
      // refusal is a std::string, so this compares the text and not two pointers.
      EXPECT_EQ(error.what(), refusal);
    }
  }
}

// Positions of the flags in the status string, with the value a space gives.
struct FlagCase {
  // A pointer to the member lets one loop read and check each flag by its table row. Positions
  // count from 1, so the code takes 1 off to index the string.
  std::string StatusFields::*member;
  std::size_t position;
  bool spaceMeansYes;
};

// The positions left out belong to other parts: 2 is the alive state, 6 to 11 and 16 to 18 are
// digits and counters, and 20 is the bar.
const std::array<FlagCase, 9> flagCases{{
    {&StatusFields::canAttemptEscape, 1, true},
    {&StatusFields::canDoSomethingCrazy, 3, true},
    {&StatusFields::hasUnfairAdvantage, 4, false},
    {&StatusFields::canFlirtWithNurse, 5, true},
    {&StatusFields::canPlayPrank, 12, true},
    {&StatusFields::unshownFlag, 13, false},
    {&StatusFields::canBeANuisance, 14, true},
    {&StatusFields::hasLookedAtMap, 15, false},
    {&StatusFields::lookedInTrashCan, 19, false},
}};

TEST(StatusStringTest, EveryFlagReadsAndWritesByItsKind) {
  const std::string blank = std::string(19, ' ') + "|";
  for (const auto& flag : flagCases) {
    for (char stored : {' ', '!', '+', 'x'}) {
      std::string status = blank;
      status[flag.position - 1] = stored;
      const StatusFields fields = ordedit::unpackStatusString(status);
      // Anything but a space is the opposite of what a space means: an x gives N at position 1,
      // where a space is yes, and Y at position 4, where a space is no.
      const bool yes = (stored == ' ') == flag.spaceMeansYes;
      EXPECT_EQ(fields.*flag.member, yes ? "Y" : "N") << flag.position << " [" << stored << "]";
      std::string expected = blank;
      // Packing writes the flag's own mark, not the character read: a stored x comes back as !
      // where a space means yes, and as + where it means no.
      if (stored != ' ') expected[flag.position - 1] = flag.spaceMeansYes ? '!' : '+';
      EXPECT_EQ(ordedit::packStatusString(fields), expected)
          << flag.position << " [" << stored << "]";
    }
  }
}

TEST(StatusStringTest, AliveStateKeepsAStoredCharacterItDoesNotKnow) {
  struct Case {
    char stored;
    const char* shown;
  };
  // An unknown character shows as an empty state but is kept beside it, so packing an untouched
  // record puts the same character back.
  for (const Case& c :
       {Case{' ', "Y"}, Case{'^', "N"}, Case{'#', "T"}, Case{'q', ""}, Case{'!', ""}}) {
    std::string status = std::string(19, ' ') + "|";
    status[1] = c.stored;
    StatusFields fields = ordedit::unpackStatusString(status);
    EXPECT_EQ(fields.aliveState, c.shown) << c.stored;
    EXPECT_EQ(fields.storedAliveCharacter, std::string(1, c.stored));
    EXPECT_EQ(ordedit::packStatusString(fields), status) << c.stored;
  }
  StatusFields fields = ordedit::unpackStatusString(" q" + std::string(17, ' ') + "|");
  for (const Case& c : {Case{' ', "Y"}, Case{'^', "N"}, Case{'#', "T"}}) {
    // Once a known state is set, it wins over the stored q.
    fields.aliveState = c.shown;
    EXPECT_EQ(ordedit::packStatusString(fields)[1], c.stored) << c.shown;
  }
}

TEST(StatusStringTest, CountersAndDigitsAreKeptAsStored) {
  const StatusFields fields = ordedit::unpackStatusString(sampleStatus);
  EXPECT_EQ(fields.nextFlirtLevel, "3");
  EXPECT_EQ(fields.bedpostNotches, "12 ");
  EXPECT_EQ(fields.daysSinceLastPlay, "4");
  EXPECT_EQ(fields.timesEscaped, "5");
  EXPECT_EQ(fields.guessedCodesCount, "7  ");
  EXPECT_EQ(ordedit::packStatusString(fields), sampleStatus);

  StatusFields edited = fields;
  // Values shorter than their three positions are filled with spaces on the right, so the parts
  // after them keep their places.
  edited.bedpostNotches = "9";
  edited.guessedCodesCount = "";
  const std::string packed = ordedit::packStatusString(edited);
  EXPECT_EQ(packed.substr(6, 3), "9  ");
  EXPECT_EQ(packed.substr(15, 3), "   ");
  EXPECT_EQ(packed.size(), 20u);
}

TEST(StatusStringTest, PositionTwentyIsAlwaysTheBar) {
  // The input has a space at position 20; packing writes the bar whatever was read.
  EXPECT_EQ(ordedit::packStatusString(ordedit::unpackStatusString(std::string(20, ' ')))[19], '|');
}

TEST(StatusStringTest, ShortStringGivesEmptySubFields) {
  // Seven characters reach only the first of the three bedpostNotches positions. Parts that start
  // further on are empty, neither Y nor N, yet packing still gives all 20 characters.
  const StatusFields fields = ordedit::unpackStatusString(" ^ +!38");
  EXPECT_EQ(fields.canAttemptEscape, "Y");
  EXPECT_EQ(fields.aliveState, "N");
  EXPECT_EQ(fields.nextFlirtLevel, "3");
  EXPECT_EQ(fields.bedpostNotches, "8");  // the part that is there
  EXPECT_EQ(fields.daysSinceLastPlay, "");
  EXPECT_EQ(fields.canPlayPrank, "");
  EXPECT_EQ(fields.lookedInTrashCan, "");
  EXPECT_EQ(ordedit::unpackStatusString("").storedAliveCharacter, "");
  EXPECT_EQ(ordedit::packStatusString(ordedit::unpackStatusString("")).size(), 20u);
}

TEST(StatusStringTest, OverWideSubFieldsAreCutToTheirPositions) {
  StatusFields fields = ordedit::unpackStatusString(std::string(19, ' ') + "|");
  fields.daysSinceLastPlay = "2.5";
  fields.bedpostNotches = "1000";
  fields.nextFlirtLevel = "";
  const std::string packed = ordedit::packStatusString(fields);
  // "1000" is cut to "100" at positions 7 to 9 and "2.5" to "2" at 10, which reads as 1002; the
  // empty flirt level is a space at position 6.
  EXPECT_EQ(packed, "      1002         |");
}

// A text that is already too long is returned whole, so code that needs an exact width has to cut
// it separately.
TEST(PadToWidthTest, OnlyLengthens) {
  EXPECT_EQ(ordedit::padToWidth("", 3), "   ");
  EXPECT_EQ(ordedit::padToWidth("abc", 3), "abc");
  EXPECT_EQ(ordedit::padToWidth("abcd", 3), "abcd");
}

}  // namespace
