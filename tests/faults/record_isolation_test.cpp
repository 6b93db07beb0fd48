// The edit screen's save of record k of players.dat changes exactly the bytes of record k: the
// first, a middle and the last record, and records that lie across a 4 KiB boundary of the file
// (record 18 spans bytes 4080 to 4319, record 35 bytes 8160 to 8399). A record is opened by its
// alias, one field changed and saved, so only that field's columns may differ.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <utility>

#include "history.h"
#include "namelist.h"
#include "player_file.h"
#include "player_records.h"
#include "record_visit.h"
#include "save_player.h"
#include "session.h"

namespace {

constexpr std::size_t recordCount = 40;

std::string playersFile() {
  std::string bytes;
  for (std::size_t number = 1; number <= recordCount; ++number) {
    test_support::PlayerFields fields;
    fields.alias = "Player" + std::to_string(number);
    fields.guardName = "Guard" + std::to_string(number);
    fields.recordTail = std::string(100, char('a' + number % 26));
    bytes += test_support::playerRecordBytes(fields);
  }
  return bytes;
}

TEST(RecordIsolationTest, SavingRecordKChangesOnlyTheBytesOfRecordK) {
  int checked = 0;
  const long numbers[] = {1, 17, 18, 20, 34, 35, 39, 40};
  for (const long number : numbers) {
    SCOPED_TRACE("record " + std::to_string(number));
    test_support::GameDirectory dir;
    const std::string before = playersFile();
    dir.write("players.dat", before);
    const storage::GameDirectory game(dir.prefix());

    auto found = ordedit::findRecord(game, "Player" + std::to_string(number));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->number, number);
    ordedit::RecordVisit visit = ordedit::visitOf(std::move(*found));
    visit.edited.guardName = "Changed";
    ordedit::NameList list;
    ordedit::saveActivePlayer(game, list, 0, visit, storage::historyRunNow("ordedit", "screen"));

    const std::string after = dir.read("players.dat");
    std::string expected = before;
    const std::size_t offset = static_cast<std::size_t>(number - 1) * ordedit::recordSize;
    expected.replace(offset + test_support::guardNameColumns.first - 1,
                     test_support::guardNameColumns.width, "Changed   ");
    ASSERT_EQ(after.size(), expected.size());
    std::size_t firstDifference = 0;
    while (firstDifference < after.size() && after[firstDifference] == expected[firstDifference])
      ++firstDifference;
    EXPECT_EQ(after, expected) << "first wrong byte at offset " << firstDifference;
    if (after == expected) ++checked;
  }
  std::cout << "[ records  ] " << checked << " of " << std::size(numbers)
            << " saved records changed only their own bytes\n";
}

}  // namespace
