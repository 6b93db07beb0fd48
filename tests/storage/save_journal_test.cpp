// The save journal's reader: which texts it takes up, which it leaves to another program and
// which it refuses, and why; then what a run finds in a real game directory at a journal's
// name (links, FIFOs, directories, empty and oversized journals, drafts, a journal of another
// user) and the moving aside of refused journals, after which a recovery goes on.
#include "save_journal.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console.h"
#include "fatal_error.h"
#include "game_directory.h"
#include "game_lock.h"
#include "player_file.h"
#include "save_changes.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

using storage::ChangeKind;
using storage::ChangeState;
using storage::Direction;
using storage::Journal;
using storage::JournalEntry;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The highest offset or size the reader takes: the rows below expect exactly 2^62 to pass and 2^62
// + 1 to be refused. It is unsigned so that the rows can also name 2^63 and 2^64 - 1, which a
// signed 64-bit number cannot hold.
constexpr std::uintmax_t limit = std::uintmax_t{1} << 62;

// One letter throughout makes the old and the new bytes easy to tell apart, and lets a row find
// the run of 'b' in a journal's text and cut in the middle of it.
std::string record(char filler) {
  return std::string(ordedit::recordSize, filler);
}

// Builds only the change. Identity and state keep the defaults of JournalEntry, so a test that
// depends on either must set it on the result.
JournalEntry entry(ChangeKind kind, std::string name, std::string before, std::string after,
                   off_t offset = 0, off_t sizeBefore = 0) {
  JournalEntry made;
  made.change.kind = kind;
  made.change.name = std::move(name);
  made.change.before = std::move(before);
  made.change.after = std::move(after);
  made.change.offset = offset;
  made.change.sizeBefore = sizeBefore;
  return made;
}

// What a rename of the second player leaves when it is cut after the name list: the name list
// replaced whole, then that player's record rewritten in place.
Journal validJournal() {
  Journal journal;
  // The old list is 26 bytes long: 16 for Ann's line and 10 for Bob's, each with its CR LF. The
  // rows that append to namelist.dat use 26 as their offset for that reason.
  JournalEntry list = entry(ChangeKind::whole, "namelist.dat", "Ann Smith ~Ann\r\nBob ~Bob\r\n",
                            "Ann Smith ~Ann\r\nBob ~Bobby\r\n");
  list.change.carriesLateLines = true;
  list.identity = {2049, 131077};
  list.state = ChangeState::done;
  // Offset 240 is where the second record begins and 480 is the size of two records, so this
  // region covers bytes 240 to 479. The overlap rows further down are worked out from these
  // numbers.
  JournalEntry player =
      entry(ChangeKind::region, "players.dat", record('a'), record('b'), off_t{240}, off_t{480});
  player.state = ChangeState::writingInPlace;
  // The order matters to the rows: entries[0] is the name list and entries[1] the player's record,
  // and the faults pick them by index.
  journal.entries = {list, player};
  return journal;
}

// The text of ordedit's valid journal with one fault made to it.
std::string withFault(const std::function<void(Journal&)>& fault,
                      std::string_view program = "ordedit") {
  Journal journal = validJournal();
  // The fault is made before the text is written, so the text agrees with itself and the reader
  // has to object to the fault's own content. Damage to the finished text is made by the rows
  // directly.
  fault(journal);
  return storage::journalText(program, journal);
}

// Replaces the first occurrence only. `from` must be in the text: if it were not, replace would
// get npos as its position and throw std::out_of_range.
std::string edited(std::string text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// These are the three ways parseJournal can answer: the journal is filled in, the text is marked
// as another program's with no refusal, or a refusal is given with its reason.
enum class Outcome { taken, othersJournal, refused };

// The reason is compared whole with the refusal, and a missing refusal counts as "". It must
// therefore stay empty for rows that are taken or are another program's.
struct ReaderCase {
  std::string fault;
  std::string text;
  Outcome outcome;
  std::string reason = {};  // refused: the reason given, whole
};

const std::string notWhole = "it is not whole";
const std::string badNumber = "it holds a number that no save writes";
const std::string badChange = "it holds a change that no save makes";
const std::string badCount = "it holds a number of changes that no save makes";
const std::string notThisVersion = "it is not a save journal of this version";

// The name is quoted just as the journal gives it, so an empty name shows as "" in the expected
// message.
std::string notOurs(const std::string& name) {
  return "it names \"" + name + "\", which is not a file of ordedit";
}

// Each row differs from the valid journal in one respect, so its outcome can be put down to that
// one thing. The first row, with no fault, shows that the starting point itself is taken.
std::vector<ReaderCase> readerCases() {
  const std::string valid = withFault([](Journal&) {});
  // Renames the player's region and leaves the name list alone, so the other entry stays
  // acceptable and only the new name can be the cause of a refusal.
  const auto named = [](std::string name) {
    return withFault([&name](Journal& j) { j.entries[1].change.name = name; });
  };
  // Takes an unsigned value and casts it, since a row may ask for more than off_t holds: as a
  // 64-bit off_t, 2^63 becomes the lowest negative number and 2^64 - 1 becomes -1. Both must be
  // refused as numbers, before any sum of offset and length is judged.
  const auto offset = [](std::uintmax_t value) {
    return withFault(
        [value](Journal& j) { j.entries[1].change.offset = static_cast<off_t>(value); });
  };
  // Only a number is at stake here: unlike an offset, the size before has no length added to it,
  // so 2^62 itself is still taken.
  const auto sizeBefore = [](std::uintmax_t value) {
    return withFault(
        [value](Journal& j) { j.entries[1].change.sizeBefore = static_cast<off_t>(value); });
  };
  std::string wrongSum = valid;
  // The text ends with a line end, so the last character of the check sum is the one before it.
  // Turning '0' into '1' and anything else into '0' changes it whatever it was.
  wrongSum[wrongSum.size() - 2] = wrongSum[wrongSum.size() - 2] == '0' ? '1' : '0';
  return {
      {"no fault", valid, Outcome::taken},
      {"an undo half done", withFault([](Journal& j) {
         // An undo cut in the middle: the second change is already undone while the first is still
         // being undone. The reader must take this mix of states as readily as that of a save
         // going forward.
         j.direction = Direction::undo;
         j.entries[0].state = ChangeState::undoing;
         j.entries[1].state = ChangeState::undone;
       }),
       Outcome::taken},
      {"a line appended, as a reactivation does", withFault([](Journal& j) {
         // This takes the place of the whole change instead of standing beside it, since a file
         // that is replaced whole may not be named by another entry. Offset 26 is the end of the
         // old name list.
         j.entries[0] = entry(ChangeKind::append, "namelist.dat", "", "Cy ~Cy\r\n", off_t{26});
       }),
       Outcome::taken},
      {"the history's entries appended with the save", withFault([](Journal& j) {
         // The history is not among the player files, yet an append to it is taken. The next row
         // keeps the history's name but makes the change a whole one, and that is refused.
         j.entries.push_back(entry(ChangeKind::append, ".ordwick-history", "", "{}\n", off_t{0}));
       }),
       Outcome::taken},
      {"the history replaced whole",
       withFault([](Journal& j) { j.entries[0].change.name = ".ordwick-history"; }),
       Outcome::refused, notOurs(".ordwick-history")},
      // Names: nothing but the program's own files and the history's appends, each once.
      {"a name of another program's file", named("monsters.1"), Outcome::refused,
       notOurs("monsters.1")},
      {"a name of a file beside the program's", named("notes"), Outcome::refused, notOurs("notes")},
      {"an absolute path", named("/etc/passwd"), Outcome::refused, notOurs("/etc/passwd")},
      {"a path that climbs out", named("../namelist.dat"), Outcome::refused,
       notOurs("../namelist.dat")},
      {"a program's file below a directory", named("backups/players.dat"), Outcome::refused,
       notOurs("backups/players.dat")},
      {"an empty name", named(""), Outcome::refused, notOurs("")},
      {"a name twice", withFault([](Journal& j) { j.entries[0].change.name = "players.dat"; }),
       Outcome::refused, "it names players.dat twice"},
      // Records of one file, as an import overwrites several at once: none over another.
      {"several records of one file", withFault([](Journal& j) {
         // With the region at 240 already there, these cover bytes 0 to 239 and 720 to 959.
         // Regions may touch, as the first does at 240, and may leave gaps between them; they only
         // may not share a byte.
         for (const off_t at : {off_t{0}, off_t{720}})
           j.entries.push_back(
               entry(ChangeKind::region, "players.dat", record('c'), record('d'), at, off_t{480}));
       }),
       Outcome::taken},
      {"a record's region twice", withFault([](Journal& j) { j.entries.push_back(j.entries[1]); }),
       Outcome::refused, "it writes players.dat at 240 twice"},
      {"a region over another", withFault([](Journal& j) {
         // Two bytes from 479 on share just one byte, the last, with the record at 240. One shared
         // byte is enough for a refusal, and the message gives the offset of the later region.
         j.entries.push_back(entry(ChangeKind::region, "players.dat", "", "xy", off_t{479}));
       }),
       Outcome::refused, "it writes players.dat at 479 twice"},
      {"a region of a file also replaced whole", withFault([](Journal& j) {
         // Offset 4000 is far beyond the few bytes of the name list, so no bytes overlap. It is
         // the mixing of a whole change with a region of the same file that is refused, hence
         // "names" and not "writes" in the reason.
         j.entries.push_back(entry(ChangeKind::region, "namelist.dat", "", "x", off_t{4000}));
       }),
       Outcome::refused, "it names namelist.dat twice"},
      // The count of changes.
      {"no change at all", withFault([](Journal& j) { j.entries.clear(); }), Outcome::refused,
       badCount},
      // Numbers: no offset or size near what a file position can hold.
      {"a region that ends just at 2^62", offset(limit - ordedit::recordSize), Outcome::taken},
      {"a region that ends one byte past 2^62", offset(limit - ordedit::recordSize + 1),
       Outcome::refused, badChange},
      {"an offset just past 2^62", offset(limit + 1), Outcome::refused, badNumber},
      {"an offset of 2^63", offset(std::uintmax_t{1} << 63), Outcome::refused, badNumber},
      {"an offset of 2^64 - 1", offset(~std::uintmax_t{0}), Outcome::refused, badNumber},
      {"a size before of 2^62", sizeBefore(limit), Outcome::taken},
      {"a size before just past 2^62", sizeBefore(limit + 1), Outcome::refused, badNumber},
      {"a size before of 2^63", sizeBefore(std::uintmax_t{1} << 63), Outcome::refused, badNumber},
      // Changes of a shape that no save makes.
      {"a region whose old bytes are longer than its new ones",
       withFault([](Journal& j) { j.entries[1].change.before += 'a'; }), Outcome::refused,
       badChange},
      {"an append with old bytes", withFault([](Journal& j) {
         // An append has nothing to put back but the file's former length, so old bytes of even
         // one character make the change impossible.
         j.entries[0] = entry(ChangeKind::append, "namelist.dat", "x", "Cy ~Cy\r\n", off_t{26});
       }),
       Outcome::refused, badChange},
      {"a whole change with an offset",
       withFault([](Journal& j) { j.entries[0].change.offset = 16; }), Outcome::refused, badChange},
      // The state line.
      {"a state byte no save writes",
       withFault([](Journal& j) { j.entries[1].state = static_cast<ChangeState>('Z'); }),
       Outcome::refused, notWhole},
      {"a direction no save writes",
       withFault([](Journal& j) { j.direction = static_cast<Direction>('Q'); }), Outcome::refused,
       notWhole},
      // A text that is not the whole journal.
      {"a wrong check sum", wrongSum, Outcome::refused, notWhole},
      {"cut short inside a record", valid.substr(0, valid.find(record('b')) + 100),
       Outcome::refused, notWhole},
      {"cut short before its last line end", valid.substr(0, valid.size() - 1), Outcome::refused,
       notWhole},
      {"text after the end mark", valid + "\n", Outcome::refused, notWhole},
      // The heading.
      {"a heading of version 1",
       edited(valid, "ORDWICK SAVE JOURNAL 2 ", "ORDWICK SAVE JOURNAL 1 "), Outcome::refused,
       notThisVersion},
      {"a heading naming another program", withFault([](Journal&) {}, "ordmon"),
       Outcome::othersJournal},
      {"another program's journal, cut short", withFault([](Journal&) {}, "ordmon").substr(0, 60),
       Outcome::othersJournal},
      {"a program name of sixteen letters", withFault([](Journal&) {}, "abcdefghijklmnop"),
       Outcome::othersJournal},
      {"a program name of seventeen letters", withFault([](Journal&) {}, "abcdefghijklmnopq"),
       Outcome::refused, notThisVersion},
      {"a program name with a capital", withFault([](Journal&) {}, "Ordedit"), Outcome::refused,
       notThisVersion},
  };
}

TEST(JournalReaderTest, TakesOnlyWholeJournalsOfTheProgramsOwnFiles) {
  for (const ReaderCase& row : readerCases()) {
    SCOPED_TRACE(row.fault);
    // A new journal for each row: the check that a refused text leaves no entries would mean
    // nothing if an earlier row's entries were still there.
    Journal journal;
    const storage::ParsedJournal parsed =
        storage::parseJournal(row.text, ordedit::playerFiles, journal);
    // Checked for every row, so a refused text must not be marked as another program's, nor
    // another program's text be given a refusal.
    EXPECT_EQ(parsed.othersJournal, row.outcome == Outcome::othersJournal);
    EXPECT_EQ(parsed.refusal.value_or(""), row.reason);
    if (row.outcome == Outcome::taken) {
      // Everything the text says was read: written out again, it is the same text, and the
      // states are recorded where they stand in it.
      EXPECT_EQ(storage::journalText("ordedit", journal), row.text);
      // Held to the text's length, because substr throws for a position past the end. A wrong
      // stateLine then gives an empty string and a failed comparison instead of an exception.
      const auto stateLine = std::min(static_cast<std::size_t>(journal.stateLine), row.text.size());
      EXPECT_EQ(row.text.substr(stateLine, 1),
                std::string(1, static_cast<char>(journal.direction)));
    } else {
      EXPECT_TRUE(journal.entries.empty()) << "a change was taken from a journal left alone";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Journals in a game directory.

const std::string journalName = ".ordwick-journal.abc123";

// GoogleTest makes a new fixture for each test, so no journal is carried over from one to the
// next. `dir` must stay declared before `game`, which is built from its prefix.
class LeftJournalsTest : public ::testing::Test {
 protected:
  void SetUp() override { console::resetConsole(); }
  test_support::GameDirectory dir;
  storage::GameDirectory game{dir.prefix()};

  fs::path at(const std::string& name) const { return dir.game() / name; }
  std::uintmax_t bound() const { return storage::journalSizeBound(game, ordedit::playerFiles); }
  // The message of leftJournals' refusal, or "" when it took up what it found.
  std::string refusal(std::size_t* taken = nullptr) const {
    try {
      const std::vector<Journal> journals =
          storage::leftJournals(game, ordedit::playerFiles, bound());
      // Set only when leftJournals returns. After a refusal the caller's number is unchanged, so
      // it must not be read as a count.
      if (taken) *taken = journals.size();
      return "";
    } catch (const base::FatalError& error) {
      return error.what();
    }
  }
  void expectRefused(const std::string& message, const std::string& name,
                     const std::string& reason) const {
    // Looks for the parts separately, as the message holds more than them: which entry and why,
    // the promise that nothing was changed, and the command that gets the user past it.
    EXPECT_PRED2(contains, message,
                 (game.path(name) + " is a save journal that cannot be taken up: " + reason));
    EXPECT_PRED2(contains, message, "no file was changed");
    EXPECT_PRED2(contains, message, "\"ordedit recover --discard\"");
  }
};

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that is missing or cannot be opened also gives "", so comparing with an empty string
// would not show that the file exists.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `plant` is a plain function pointer, so the rows' lambdas cannot capture anything; what they
// need comes from the path given to them or from constants such as validText.
struct PlantedCase {
  const char* label;
  std::string name;
  void (*plant)(const fs::path& at);
  std::string reason;  // empty: not refused
  bool stays;          // the entry is there afterwards
};

const std::string validText = withFault([](Journal&) {});

TEST_F(LeftJournalsTest, EntriesAtAJournalsOrADraftsNameAreRemovedOnlyWhenTheyAreFiles) {
  const PlantedCase cases[] = {
      {"a symbolic link to a whole journal", journalName,
       [](const fs::path& at) { fs::create_symlink("../whole-journal", at); },
       "it is a symbolic link", true},
      {"a FIFO", journalName, [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
       "it is a FIFO", true},
      {"a directory", journalName, [](const fs::path& at) { fs::create_directory(at); },
       "it is a directory", true},
      {"an empty journal: a finished save's", journalName,
       [](const fs::path& at) { writeFile(at, ""); }, "", false},
      {"a draft", ".ordwick-journal-draft.abc123",
       [](const fs::path& at) { writeFile(at, validText.substr(0, 50)); }, "", false},
      {"a draft that is a symbolic link", ".ordwick-journal-draft.abc123",
       [](const fs::path& at) { fs::create_symlink("../whole-journal", at); },
       "it is a symbolic link", true},
      {"a name one character short of a journal's", ".ordwick-journal.abc12",
       [](const fs::path& at) { writeFile(at, "not a journal"); }, "", true},
  };
  // It lies one level above the game directory, where the links' "../whole-journal" leads. Its
  // content is a valid journal, so a refusal of such a link is due to the link and not to what it
  // points to.
  const fs::path outside = dir.root() / "whole-journal";
  for (const PlantedCase& row : cases) {
    SCOPED_TRACE(row.label);
    writeFile(outside, validText);
    row.plant(at(row.name));
    // A value that no row expects: if leftJournals returned without the count being set, the
    // comparison with 0 would fail.
    std::size_t taken = 99;
    const std::string message = refusal(&taken);
    if (row.reason.empty()) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(taken, 0u);
    } else {
      expectRefused(message, row.name, row.reason);
    }
    // symlink_status looks at the entry itself. A plain exists(path) would follow a link and
    // answer for its target.
    EXPECT_EQ(fs::exists(fs::symlink_status(at(row.name))), row.stays);
    EXPECT_EQ(readFile(outside), validText) << "the file a link leads to changed";
    // Most rows use the same name, so the entry must go before the next is planted; mkfifo, for
    // one, fails on a name that exists. For a symbolic link, remove_all takes away the link and
    // not its target.
    fs::remove_all(at(row.name));
  }
}

// The bytes this process has read so far, as the kernel counts them.
std::uintmax_t bytesRead() {
  // rchar counts what read calls return to the whole process, this read of /proc included. Two
  // calls therefore differ by a little even when nothing else was read, and a caller must allow
  // for that.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uintmax_t value = 0;
  // The stream splits at white space, so the key keeps its colon.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "/proc/self/io has no rchar";
  return 0;
}

// The valid text stays at the front of the file, so only the size can be the reason for the
// refusal.
TEST_F(LeftJournalsTest, AJournalOverTheSizeBoundIsRefusedUnread) {
  writeFile(at(journalName), validText);
  // 2^40 bytes is one tebibyte. truncate only moves the end of the file, so the test needs no such
  // space on the disk.
  constexpr off_t huge = off_t{1} << 40;  // sparse: no block of it is written
  ASSERT_EQ(truncate(at(journalName).c_str(), huge), 0);
  const std::uintmax_t before = bytesRead();
  const std::string message = refusal();
  // Not one block of it was read: neither the time nor the memory that reading it takes.
  EXPECT_LT(bytesRead() - before, std::uintmax_t{4096});
  expectRefused(message, journalName,
                "it is larger than a journal of the game's files can be (" +
                    std::to_string(bound()) + " bytes)");
  // The refusal must not shorten or remove the journal either.
  EXPECT_EQ(fs::file_size(at(journalName)), static_cast<std::uintmax_t>(huge));
}

// Runs `body` in a child process as `user`; gives what it returned.
std::string asUser(uid_t user, const std::function<std::string()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    // The order is fixed: setuid comes last because after it the process may no longer change its
    // groups. Without the setgroups call the child would keep root's supplementary groups and
    // might be let in through them.
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(2);
    const std::string said = body();
    (void)!write(ends[1], said.data(), said.size());
    // _exit ends the child at once, without running destructors or the rest of the tests a second
    // time in the copy.
    _exit(0);
  }
  // The parent's copy of the write end must be closed first, or the loop below would never see the
  // end of the pipe.
  close(ends[1]);
  std::string said;
  char block[512];
  // Read to the end before waiting for the child: a text longer than the pipe holds would block
  // the child's write, and waitpid would then wait for ever.
  for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;)
    said.append(block, static_cast<std::size_t>(got));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that could not change its user leaves with 2 and gives this text instead, which
  // matches no expected refusal, so the test fails visibly.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child did not run";
}

TEST_F(LeftJournalsTest, AJournalThisUserMayNotWriteIsRefusedWithItsOwner) {
  writeFile(at(journalName), validText);
  std::string message;
  uid_t owner = 0;
  // Permission bits do not hold root back, so under root the look is made by a child with another
  // uid. The directory above needs 0755 for that child to reach the game directory at all.
  if (geteuid() == 0) {
    // Root's journal, read by an operator who may read but not write it.
    ASSERT_EQ(chmod(dir.root().c_str(), 0755), 0);
    ASSERT_EQ(chmod(at(journalName).c_str(), 0644), 0);
    message = asUser(4602, [this] { return refusal(); });
  } else {
    // Without root, the user's own file is made read-only. The owner named in the message is then
    // this very user, not uid 0.
    ASSERT_EQ(chmod(at(journalName).c_str(), 0444), 0);
    owner = geteuid();
    message = refusal();
  }
  expectRefused(message, journalName,
                "this user may not write it (it belongs to uid " + std::to_string(owner) + ")");
  EXPECT_PRED2(contains, message, "have its owner or root run \"ordedit recover\"");
  EXPECT_EQ(readFile(at(journalName)), validText);
}

TEST_F(LeftJournalsTest, DiscardMovesAsideExactlyTheRefusedOnesAndTheRecoveryGoesOn) {
  dir.write("namelist.dat", "Ann Smith ~Ann\r\n");
  dir.write("players.dat", record('a'));
  // A save cut after its journal was written: the one record to be rewritten.
  {
    JournalEntry player =
        entry(ChangeKind::region, "players.dat", record('a'), record('b'), off_t{0}, off_t{240});
    // Writes the journal and nothing else: players.dat still holds 'a', as if the save had been
    // cut right there. The journal's name is not chosen here, which is why it is counted below and
    // not named.
    storage::writeJournal(game, ordedit::playerFiles, {player});
  }
  writeFile(at(".ordwick-journal.mon001"), withFault([](Journal&) {}, "ordmon"));
  std::string wrongSum = validText;
  wrongSum[wrongSum.size() - 2] = wrongSum[wrongSum.size() - 2] == '0' ? '1' : '0';
  writeFile(at(".ordwick-journal.bad001"), wrongSum);
  // Both links lead to a real file of the game. Were a link followed instead of moved, the checks
  // on namelist.dat or on the links themselves would show it.
  fs::create_symlink("namelist.dat", at(".ordwick-journal.lnk001"));
  fs::create_symlink("namelist.dat", at(".ordwick-journal-draft.lnk002"));
  writeFile(at(".ordwick-journal-draft.drf001"), validText.substr(0, 40));

  std::vector<std::string> moved =
      storage::discardRefusedJournals(game, ordedit::playerFiles, bound());
  // Sorted because a directory is read in no set order.
  std::sort(moved.begin(), moved.end());
  // The ending of each name is kept, so bad001 can still be recognised. A refused draft gets the
  // same new beginning as a refused journal, as lnk002 shows.
  EXPECT_EQ(moved, (std::vector<std::string>{game.path(".ordwick-discarded.bad001"),
                                             game.path(".ordwick-discarded.lnk001"),
                                             game.path(".ordwick-discarded.lnk002")}));
  EXPECT_EQ(readFile(at(".ordwick-discarded.bad001")), wrongSum);
  EXPECT_EQ(fs::read_symlink(at(".ordwick-discarded.lnk001")), "namelist.dat");
  EXPECT_EQ(fs::read_symlink(at(".ordwick-discarded.lnk002")), "namelist.dat");
  std::set<std::string> journals;
  for (const auto& found : fs::directory_iterator(dir.game()))
    if (found.path().filename().string().starts_with(".ordwick-journal"))
      journals.insert(found.path().filename().string());
  // Three are left: the one from writeJournal, mon001 and drf001. The two known names are checked
  // next, which leaves the good journal as the third.
  ASSERT_EQ(journals.size(), 3u) << "the good journal, ordmon's and the plain draft stay";
  EXPECT_TRUE(journals.contains(".ordwick-journal.mon001"));
  EXPECT_TRUE(journals.contains(".ordwick-journal-draft.drf001"));

  const storage::GameLock lock(game, ordedit::playerFiles);
  // One save is recovered, and it is carried forward: the record becomes 'b' and does not go back
  // to 'a'. This works only because the refused journals were moved aside before.
  EXPECT_EQ(storage::recoverInterruptedSaves(lock).size(), 1u);
  EXPECT_EQ(dir.read("players.dat"), record('b'));
  EXPECT_EQ(dir.read("namelist.dat"), "Ann Smith ~Ann\r\n");
  journals.clear();
  for (const auto& found : fs::directory_iterator(dir.game()))
    if (found.path().filename().string().starts_with(".ordwick-journal"))
      journals.insert(found.path().filename().string());
  // The recovery removes its finished journal and the plain draft, but leaves ordmon's journal for
  // ordmon.
  EXPECT_EQ(journals, std::set<std::string>{".ordwick-journal.mon001"});
  // A second run under the same lock finds nothing more to do, so recovering twice does no harm.
  EXPECT_TRUE(storage::recoverInterruptedSaves(lock).empty());
}

}  // namespace
