// A save of the name list and a record as one whole: both files checked before either is
// written, a journal that the next start of its program finishes or undoes (and says so in one
// line), a rollback that never cuts what another writer appended, and the name list's quiet
// window after its rename.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console.h"
#include "fatal_error.h"
#include "game_directory.h"
#include "game_lock.h"
#include "history.h"
#include "namelist.h"
#include "ordedit.h"
#include "player_file.h"
#include "record_visit.h"
#include "save_changes.h"
#include "save_journal.h"
#include "save_player.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

const std::string oldList = "Ann Smith ~Ann\r\nBob Jones ~Bob\r\n";
const std::string newList = "Ann Smith ~Annie\r\nBob Jones ~Bob\r\n";

std::string recordOf(const std::string& alias, char filler) {
  std::string record = alias;
  record.resize(15, ' ');
  record.resize(238, filler);
  return record + "  ";
}

const std::string oldPlayers = recordOf("Ann", 'a') + recordOf("Bob", 'b');
const std::string newRecord = recordOf("Annie", 'n');
const std::string newPlayers = newRecord + recordOf("Bob", 'b');

void writeGame(const test_support::GameDirectory& dir) {
  dir.write("namelist.dat", oldList);
  dir.write("players.dat", oldPlayers);
}

bool journalLeft(const test_support::GameDirectory& dir) {
  for (const auto& entry : fs::directory_iterator(dir.game()))
    if (entry.path().filename().string().starts_with(".ordwick-journal")) return true;
  return false;
}

storage::FileIdentity identityOf(const storage::GameDirectory& game, const std::string& name) {
  return storage::identityAt(storage::locateDataFile(game, name, "test"));
}

// The rename of Ann to Annie, journalled as the editor journals it and left as a kill leaves
// it: the journal closed in the states given.
void leaveJournal(const test_support::GameDirectory& dir, storage::Direction direction,
                  storage::ChangeState listState, storage::ChangeState recordState) {
  const storage::GameDirectory game(dir.prefix());
  std::vector<storage::JournalEntry> entries(2);
  entries[0].change = storage::wholeFileChange(game, "namelist.dat", newList, "test");
  entries[0].identity = identityOf(game, "namelist.dat");
  entries[1].change = storage::regionChange(game, "players.dat", 0, 240, "test");
  entries[1].change.after = newRecord;
  entries[1].identity = identityOf(game, "players.dat");
  storage::Journal journal = storage::writeJournal(game, ordedit::playerFiles, std::move(entries));
  storage::recordDirection(journal, direction);
  storage::recordState(journal, 0, listState);
  storage::recordState(journal, 1, recordState);
}

// The next start's recovery, as ORDEDIT runs it.
void recoverAsOrdedit(const test_support::GameDirectory& dir) {
  const storage::GameDirectory game(dir.prefix());
  storage::lockForSaving(game, ordedit::playerFiles);
}

// The edit screen's save of Ann renamed Annie: the name list and her record.
void renameAnn(const test_support::GameDirectory& dir) {
  const storage::GameDirectory game(dir.prefix());
  ordedit::NameList list = ordedit::loadNameList(game);
  auto found = ordedit::findRecord(game, "Ann");
  ASSERT_TRUE(found);
  ordedit::RecordVisit visit = ordedit::visitOf(std::move(*found));
  visit.edited.alias = "Annie";
  visit.aliasChanged = true;
  ordedit::saveActivePlayer(game, list, 1, visit, storage::historyRunNow("ordedit", "screen"));
}

// The words of a text, one space between each: a message broken over two rows still matches.
std::string words(const std::string& text) {
  std::string joined;
  for (std::size_t at = text.find_first_not_of(" \n"); at != std::string::npos;) {
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    joined += (joined.empty() ? "" : " ") + text.substr(at, end - at);
    at = text.find_first_not_of(" \n", end);
  }
  return joined;
}

struct RecoveryCase {
  const char* label;
  storage::Direction direction;
  storage::ChangeState listState;
  storage::ChangeState recordState;
  std::string listOnDisk;  // what the kill left in namelist.dat
  std::string listAfter;
  std::string playersAfter;
  const char* line;
};

TEST(SaveTransactionTest, TheNextStartOfItsProgramFinishesOrUndoesAnInterruptedSave) {
  using storage::ChangeState;
  using storage::Direction;
  const std::array<RecoveryCase, 5> cases{{
      {"killed before any file was written", Direction::finish, ChangeState::untouched,
       ChangeState::untouched, oldList, newList, newPlayers,
       "An interrupted save was finished: namelist.dat, players.dat."},
      {"killed between the name list and the record", Direction::finish, ChangeState::done,
       ChangeState::untouched, newList, newList, newPlayers,
       "An interrupted save was finished: namelist.dat, players.dat."},
      {"killed in the middle of an in-place write", Direction::finish, ChangeState::writingInPlace,
       ChangeState::untouched, newList.substr(0, 9), newList, newPlayers,
       "An interrupted save was finished: namelist.dat, players.dat."},
      {"killed while a failed save was undone", Direction::undo, ChangeState::done,
       ChangeState::untouched, newList, oldList, oldPlayers,
       "A failed save was undone: players.dat, namelist.dat."},
      {"name list changed since in a way the save cannot account for", Direction::finish,
       ChangeState::done, ChangeState::untouched, "Someone Else ~Else\r\n",
       "Someone Else ~Else\r\n", newPlayers,
       "An interrupted save was finished: players.dat; changed since, left as is: namelist.dat."},
  }};
  for (const RecoveryCase& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::GameDirectory dir;
    writeGame(dir);
    leaveJournal(dir, c.direction, c.listState, c.recordState);
    dir.write("namelist.dat", c.listOnDisk);

    const auto result = test_support::runSession(ordedit::runOrdedit, {"\r"});

    EXPECT_EQ(dir.read("namelist.dat"), c.listAfter);
    EXPECT_EQ(dir.read("players.dat"), c.playersAfter);
    EXPECT_NE(words(result.screen).find(c.line), std::string::npos) << result.screen;
    EXPECT_FALSE(journalLeft(dir));
  }
}

// A journal in the game directory names its files by their names there: one that names a file
// elsewhere (put there by anyone who may write the directory) never writes that file; it is
// refused by name, with the way out, and left where it is.
TEST(SaveTransactionTest, AJournalNeverWritesAFileOutsideTheGameDirectory) {
  console::resetConsole();
  test_support::GameDirectory dir;
  writeGame(dir);
  const storage::GameDirectory game(dir.prefix());
  const std::string victim = dir.root().string() + "/victim.txt";
  std::ofstream(victim, std::ios::binary) << "precious";
  std::vector<storage::JournalEntry> entries(1);
  entries[0].change = storage::wholeFileChange(game, victim, "overwritten", "test");
  entries[0].identity = identityOf(game, victim);
  storage::writeJournal(game, ordedit::playerFiles, std::move(entries));

  try {
    recoverAsOrdedit(dir);
    ADD_FAILURE() << "the journal was taken up";
  } catch (const base::FatalError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("names \"" + victim + "\", which is not a file of ordedit"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("ordedit recover --discard"), std::string::npos) << message;
  }

  std::ifstream in(victim, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_TRUE(journalLeft(dir));
}

// A record saved past the end of the file, then undone: the file is cut back to its old size,
// but never when another writer has appended a record after it meanwhile.
TEST(SaveTransactionTest, ARollbackNeverCutsARecordAnotherWriterAppended) {
  for (const bool gameAppended : {false, true}) {
    SCOPED_TRACE(gameAppended ? "the game appended a record" : "nothing appended");
    console::resetConsole();
    test_support::GameDirectory dir;
    writeGame(dir);
    const storage::GameDirectory game(dir.prefix());
    std::vector<storage::JournalEntry> entries(1);
    entries[0].change = storage::regionChange(game, "players.dat", 480, 240, "test");
    entries[0].change.after = recordOf("Cleo", 'c');
    {
      storage::Journal journal =
          storage::writeJournal(game, ordedit::playerFiles, std::move(entries));
      storage::recordState(journal, 0, storage::ChangeState::done);
      storage::recordDirection(journal, storage::Direction::undo);
    }
    const std::string appended = gameAppended ? recordOf("Gamer", 'g') : "";
    dir.write("players.dat", oldPlayers + recordOf("Cleo", 'c') + appended);

    recoverAsOrdedit(dir);

    EXPECT_EQ(dir.read("players.dat"),
              gameAppended ? oldPlayers + recordOf("Cleo", 'c') + appended : oldPlayers);
    EXPECT_FALSE(journalLeft(dir));
  }
}

// Both files are checked before either is written: a write-protected one stops the save with
// "Permission denied" and the other is left as it was.
TEST(SaveTransactionTest, AWriteProtectedFileStopsTheSaveBeforeEitherFileIsWritten) {
  for (const char* protectedFile : {"namelist.dat", "players.dat"}) {
    SCOPED_TRACE(protectedFile);
    console::resetConsole();
    test_support::GameDirectory dir;
    writeGame(dir);
    ASSERT_EQ(chmod((dir.game() / protectedFile).c_str(), 0444), 0);
    try {
      renameAnn(dir);
      ADD_FAILURE() << "saved";
    } catch (const base::FatalError& error) {
      EXPECT_STREQ(error.what(), "Permission denied");
      EXPECT_NE(error.where.find(protectedFile), std::string::npos) << error.where;
    }
    EXPECT_EQ(dir.read("namelist.dat"), oldList);
    EXPECT_EQ(dir.read("players.dat"), oldPlayers);
    EXPECT_FALSE(journalLeft(dir));
  }
}

// The game opened namelist.dat just before the rewrite renamed the new file over it, and
// writes its line there about 30 ms after the rename: the line still reaches the new file.
TEST(SaveTransactionTest, ALineTheGameAppendsToTheOldNameListJustAfterTheRenameIsKept) {
  test_support::GameDirectory dir;
  writeGame(dir);
  const std::string path = dir.prefix() + "namelist.dat";
  const int oldFile = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(oldFile, 0);
  struct stat opened {};
  ASSERT_EQ(fstat(oldFile, &opened), 0);
  std::thread game([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (struct stat now{}; stat(path.c_str(), &now) == 0 && now.st_ino == opened.st_ino &&
                            std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::string line = "Late Comer ~Late\r\n";
    EXPECT_EQ(write(oldFile, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    close(oldFile);
  });
  renameAnn(dir);
  game.join();
  EXPECT_EQ(dir.read("namelist.dat"), newList + "Late Comer ~Late\r\n");
}

}  // namespace
