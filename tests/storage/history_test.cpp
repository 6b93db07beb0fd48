// The change history: entries written as JSON lines read back as they were, a line that is no
// entry is passed over and counted, and the live file is rotated at its size.
#include "history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_directory.h"
#include "save_journal.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

storage::HistoryEntry playerEntry() {
  storage::HistoryEntry entry;
  entry.id = "a3f9c2d1";
  entry.run = {"0badcafe", "2026-12-25T14:02:11Z", "alice", 1001, "ordedit", "screen"};
  entry.record = 7;
  entry.aliasBefore = "Johnny";
  entry.aliasAfter = "Johnny";
  entry.field = "kills";
  entry.oldValue = "12";
  entry.newValue = "20";
  return entry;
}

TEST(History, EntriesReadBackAsTheyWereWritten) {
  storage::HistoryEntry player = playerEntry();
  player.bbsName = "José Muñoz \"J\"";
  player.newValue = "line\nbreak\x01";
  storage::HistoryEntry monster = playerEntry();
  monster.record = 0;
  monster.level = 3;
  monster.aliasBefore.clear();
  monster.aliasAfter.clear();
  monster.number = 4;
  monster.field = "name";
  monster.oldValue.reset();  // added
  storage::HistoryEntry removed = monster;
  removed.oldValue = "Rat";
  removed.newValue.reset();
  const std::vector<storage::HistoryEntry> entries{player, monster, removed};
  const std::string text = storage::historyText(entries);
  std::vector<storage::HistoryEntry> read;
  for (std::size_t at = 0; at < text.size();) {  // one line each
    const std::size_t end = text.find('\n', at);
    const auto entry = storage::historyEntryOf(std::string_view(text).substr(at, end - at));
    ASSERT_TRUE(entry) << text.substr(at, end - at);
    read.push_back(*entry);
    at = end + 1;
  }
  EXPECT_EQ(read, entries);
}

TEST(History, ALineThatIsNoEntryIsPassedOver) {
  const std::string good = storage::historyText({playerEntry()});
  std::string good0 = good.substr(0, good.size() - 1);
  const auto withKey = [&](const std::string& from, const std::string& to) {
    std::string line = good0;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  for (const std::string& line :
       {std::string("not json"), std::string("[1,2]"), std::string("{}"),
        withKey("\"record\":7", "\"record\":-1"), withKey("\"record\":7", "\"record\":\"7\""),
        withKey("\"uid\":1001", "\"uid\":-5"), withKey("\"old\":\"12\"", "\"old\":null"),
        std::string(70000, 'x'),
        withKey("\"old\":\"12\"", "\"old\":\"" + std::string(5000, 'x') + "\"")})
    EXPECT_FALSE(storage::historyEntryOf(line)) << line.substr(0, 60);
}

TEST(History, ReadsEveryFileOldestFirstAndRotatesAtItsSize) {
  test_support::GameDirectory dir;
  const storage::GameDirectory game(dir.prefix());
  storage::HistoryEntry older = playerEntry();
  older.id = "00000001";
  storage::HistoryEntry newer = playerEntry();
  newer.id = "00000002";
  dir.write(".ordwick-history.1", storage::historyText({older}) + "garbage\n");
  dir.write(".ordwick-history", storage::historyText({newer}));
  const storage::HistoryRead read = storage::readHistory(game);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].id, "00000001");
  EXPECT_EQ(read.entries[1].id, "00000002");
  EXPECT_EQ(read.unreadable, 1u);

  storage::rotateHistory(game, "test");  // small: stays
  EXPECT_TRUE(dir.exists(".ordwick-history"));
  dir.write(".ordwick-history", std::string(std::size_t{1} << 20, '\n'));
  storage::rotateHistory(game, "test");
  EXPECT_FALSE(dir.exists(".ordwick-history"));
  EXPECT_EQ(dir.read(".ordwick-history.2"), storage::historyText({older}) + "garbage\n");

  // A link at the history's name is never read through: it is passed over and counted.
  fs::create_symlink(dir.game() / ".ordwick-history.2", dir.game() / ".ordwick-history");
  const storage::HistoryRead linked = storage::readHistory(game);
  EXPECT_EQ(linked.entries.size(), 1u);  // the one in .ordwick-history.2, once
  EXPECT_EQ(linked.unreadable, 2u);      // its garbage line, and the link
}

// A save that changes more than one save logs appends the first entries only, and the history
// it leaves, rotation size and all, reads back whole.
TEST(History, ASaveLogsAtMostItsBoundAndTheLargestFileLeftReadsBack) {
  test_support::GameDirectory dir;
  const storage::GameDirectory game(dir.prefix());
  dir.write(".ordwick-history", std::string((std::size_t{1} << 20) - 1, '\n'));  // not rotated yet
  std::vector<storage::HistoryEntry> entries(storage::mostEntriesPerSave + 5, playerEntry());
  entries.back().id = "ffffffffffffffff";
  std::vector<storage::FileChange> changes;
  storage::addHistory(game, entries, changes, "test");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(std::count(changes[0].after.begin(), changes[0].after.end(), '\n'),
            static_cast<long>(storage::mostEntriesPerSave));
  EXPECT_EQ(changes[0].after.find("ffffffffffffffff"), std::string::npos);
  dir.write(".ordwick-history", dir.read(".ordwick-history") + changes[0].after);
  EXPECT_EQ(storage::readHistory(game).entries.size(), storage::mostEntriesPerSave);
}

}  // namespace
