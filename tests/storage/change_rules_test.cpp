// What a change of a save wants its file to hold, from what the file holds now: the same
// rules finish a save, undo a failed one and replay a journal after a kill.
#include "change_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using storage::ChangeState;

// Both directions are asked about the same file, and an empty optional means that no content can
// be given: the file matches neither version, so it must not be overwritten.
TEST(ChangeRules, AWholeFileIsFinishedOrUndoneKeepingWhatTheGameAppended) {
  struct Case {
    const char* label;
    ChangeState state;
    std::string now;
    // Tells whether the new file has already taken the name. Two cases share the state untouched,
    // and this flag goes with whether the file starts with the old or the new content.
    bool replaced;
    std::optional<std::string> finished;
    std::optional<std::string> undone;
  };
  // The two versions share their first 8 bytes, "Ann ~Ann". The cut writes below keep 7 and 5
  // bytes, which begin both versions alike, so the recorded state has to settle what the file was
  // becoming.
  const std::string before = "Ann ~Ann\r\nBob ~Bob\r\n";
  const std::string after = "Ann ~Annie\r\nBob ~Bob\r\n";
  // A line that reached the file after the change was planned. It has to survive finishing as well
  // as undoing.
  const std::string late = "Late ~Late\r\n";
  const Case cases[] = {
      {"not begun, the game appended", ChangeState::untouched, before + late, false, after + late,
       before + late},
      {"replaced, the game appended to the new file", ChangeState::untouched, after + late, true,
       after + late, before + late},
      {"done, the game appended", ChangeState::done, after + late, true, after + late,
       before + late},
      {"in-place write cut short", ChangeState::writingInPlace, after.substr(0, 7), false, after,
       before},
      {"in-place write cut to nothing", ChangeState::writingInPlace, "", false, after, before},
      {"undo cut short", ChangeState::undoing, before.substr(0, 5), false, std::nullopt, before},
      {"undone", ChangeState::undone, before, false, std::nullopt, before},
      {"changed since by someone else", ChangeState::done, "Other ~Other\r\n", true, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    storage::JournalEntry entry;
    entry.change.before = before;
    entry.change.after = after;
    entry.state = c.state;
    // An undo that has begun is only ever carried through, so finishing is not asked for here. The
    // empty finished value in those two rows is a filler and is not checked.
    if (c.state != ChangeState::undoing && c.state != ChangeState::undone) {
      EXPECT_EQ(storage::finishedContent(entry, c.now, c.replaced), c.finished);
    }
    // Undoing is asked in every state, also when it was cut short or is complete: it then gives
    // the old content again, so it can be repeated.
    EXPECT_EQ(storage::undoneContent(entry, c.now, c.replaced), c.undone);
  }
}

// The journal records no done state: an in-place write that went through is read from the
// file's bytes, and the game's lines appended since are kept, even where the new content
// starts with the old (a restore of a longer name list), so that its old end is not taken for
// what the game appended.
TEST(ChangeRules, AnInPlaceWriteThatWentThroughIsToldFromTheOldFileByItsBytes) {
  const std::string before = "Ann ~Ann\r\n";
  const std::string after = before + "Bob ~Bob\r\n";
  const std::string late = "Late ~Late\r\n";
  storage::JournalEntry entry;
  entry.change.before = before;
  entry.change.after = after;
  entry.state = ChangeState::writingInPlace;
  // The file is 10 old bytes, 10 added by the change and 12 from the game. Matching the old
  // content first would take the last 22 for the game's, and the undo would leave Bob in.
  EXPECT_EQ(storage::finishedContent(entry, after + late, false), after + late);
  EXPECT_EQ(storage::undoneContent(entry, after + late, false), before + late);
  // These 10 bytes could be a write not begun or one cut short after 10 of its 20. Both readings
  // lead to the same results.
  EXPECT_EQ(storage::finishedContent(entry, before, false), after);
  EXPECT_EQ(storage::undoneContent(entry, before, false), before);
}

TEST(ChangeRules, ARegionTellsOldNewAndPartlyWrittenBytesApart) {
  struct Case {
    const char* label;
    // What the region held before the change. It is shorter than the new bytes where the region
    // runs past the old end of the file, and empty where it starts there.
    std::string before;
    std::string now;
    storage::RegionState state;
  };
  // Bytes are compared by position. "NEDOEW" has new bytes at 0, 1, 4 and 5 and old ones at 2 and
  // 3, so it is partly written. In "NEWOLD" over "OLD" the last three match neither: the old bytes
  // end at 3.
  const Case cases[] = {
      {"new bytes", "OLDOLD", "NEWNEW", storage::RegionState::after},
      {"old bytes", "OLDOLD", "OLDOLD", storage::RegionState::before},
      {"new over the first half", "OLDOLD", "NEWOLD", storage::RegionState::partlyWritten},
      {"torn: new after old", "OLDOLD", "OLDNEW", storage::RegionState::partlyWritten},
      {"torn: new, old, new", "OLDOLD", "NEDOEW", storage::RegionState::partlyWritten},
      {"cut short of the new end", "OLD", "NEWN", storage::RegionState::partlyWritten},
      {"past the end, nothing there", "", "", storage::RegionState::before},
      {"past the end, half written", "", "NEW", storage::RegionState::partlyWritten},
      {"other bytes", "OLDOLD", "NEWxxx", storage::RegionState::changedElsewise},
      {"old bytes past the old end", "OLD", "NEWOLD", storage::RegionState::changedElsewise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    storage::FileChange change;
    change.kind = storage::ChangeKind::region;
    change.before = c.before;
    change.after = "NEWNEW";
    EXPECT_EQ(storage::regionState(change, c.now), c.state);
  }
}

TEST(ChangeRules, AnAppendedLineIsFoundAtALineStartAfterTheOldEnd) {
  struct Case {
    const char* label;
    std::string now;
    std::optional<std::size_t> position;
    // How many bytes of the line's beginning stand at the end of the file; 0 when the line is
    // whole or not there at all.
    std::size_t partLength;
  };
  // "a\r\n" is 3 bytes and "game\r\n" 6, so the line is found at 3 or at 9. In "renew\r\n" the
  // same bytes occur at 5, but in mid-line, and do not count.
  const Case cases[] = {
      {"right after the old end", "a\r\nnew\r\n", 3, 0},
      {"after a line the game appended first", "a\r\ngame\r\nnew\r\n", 9, 0},
      {"cut short at the end", "a\r\nne", std::nullopt, 2},
      {"not there", "a\r\n", std::nullopt, 0},
      {"inside another line only", "a\r\nrenew\r\n", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    storage::FileChange change;
    change.kind = storage::ChangeKind::append;
    // The old end of the file, just behind the "a\r\n" that each case starts with.
    change.offset = 3;
    change.after = "new\r\n";
    const storage::AppendedLine found = storage::findAppendedLine(change, c.now);
    EXPECT_EQ(found.position, c.position);
    EXPECT_EQ(found.partLength, c.partLength);
  }
}

}  // namespace
