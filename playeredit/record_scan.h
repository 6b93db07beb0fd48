// players.dat read for one operation, a window of records at a time (mapped where it can be):
// the one reader of the player file, for the searches of the screens and for the reports that
// read every record. One open and close per operation; nothing is kept between operations.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "game_directory.h"
#include "mapped_file.h"
#include "player_record.h"

namespace ordedit {

enum class Direction { forward, backward };

// Records are counted from 0 here. A last piece of the file shorter than a record reads as a
// record whose missing bytes are zero bytes.
class RecordReader {
 public:
  static constexpr std::size_t noEnd = std::numeric_limits<std::size_t>::max();
  enum class Missing { created, refused };  // what opening a missing file does

  RecordReader(const storage::GameDirectory& game, Missing missing, const std::string& where);

  // Offers `look` the records [begin, end) with their index, in file order (forward) or from
  // the last one back (backward), until it gives true; gives that record's index, its window
  // still taken, so that record(index) reads it. Nothing when no record was taken.
  template <typename Look>
  std::optional<std::size_t> search(std::size_t begin, std::size_t end, Direction direction,
                                    Look look);

  // Record `index` of the window taken, recordSize bytes. The scans go through a window record
  // by record and stall on each record's first cache line, so the line of a record some way
  // ahead is asked for too: the reads from memory then overlap (a scan takes about two thirds
  // of the time).
  std::string_view record(std::size_t index) const {
    const std::size_t at = (index - first_) * recordSize;
    if (at + readAhead < bytes_.size()) __builtin_prefetch(bytes_.data() + at + readAhead);
    return at + recordSize <= bytes_.size() ? bytes_.substr(at, recordSize)
                                            : std::string_view(lastRecord_.data(), recordSize);
  }
  // The bytes the file holds of record `index` of the window taken: all but for a partial last
  // record.
  std::string_view held(std::size_t index) const {
    const std::size_t at = (index - first_) * recordSize;
    return bytes_.substr(std::min(at, bytes_.size()), recordSize);
  }
  // Record `index`, its window taken when it is not the one taken already; nothing past the
  // end of the file. Asked in file order, as a walk over two files side by side asks, each
  // window is taken once. The view lasts until another window is taken.
  std::optional<std::string_view> recordAt(std::size_t index) {
    if (!taken_ || index < first_ || index - first_ >= perWindow_) take(index);
    if (index - first_ >= inWindow_) return std::nullopt;  // past the end of the file
    return record(index);
  }
  // Reports a read error met on a mapped window; called before the result is used.
  void finish() { file_.finish(); }

 private:
  static constexpr std::size_t readAhead = 16 * recordSize;

  // Takes the window that holds record `index`; gives how many records it holds from its
  // first, fewer than perWindow_ only at the end of the file.
  std::size_t take(std::size_t index);
  // How many records the file holds now, the last piece included.
  std::size_t recordCount() const;

  base::FileDescriptor descriptor_;
  storage::MappedFile file_;
  std::size_t perWindow_;
  std::size_t first_ = 0;
  std::size_t inWindow_ = 0;  // records in the window taken
  bool taken_ = false;
  std::string_view bytes_;
  std::array<char, recordSize> lastRecord_{};
};

template <typename Look>
std::optional<std::size_t> RecordReader::search(std::size_t begin, std::size_t end,
                                                Direction direction, Look look) {
  if (direction == Direction::forward) {
    for (std::size_t first = begin - begin % perWindow_; first < end; first += perWindow_) {
      const std::size_t inWindow = take(first);
      const std::size_t stop = std::min(end, first + inWindow);
      for (std::size_t i = std::max(begin, first); i < stop; ++i)
        if (look(i, record(i))) return i;
      if (inWindow < perWindow_) break;  // the end of the file
    }
    return std::nullopt;
  }
  end = std::min(end, recordCount());
  if (begin >= end) return std::nullopt;
  for (std::size_t first = (end - 1) - (end - 1) % perWindow_;; first -= perWindow_) {
    const std::size_t last = std::min(end, first + take(first));
    for (std::size_t i = last; i-- > std::max(begin, first);)
      if (look(i, record(i))) return i;
    if (first <= begin) return std::nullopt;
  }
}

// A record as a scan of every record meets it.
struct ScannedRecord {
  long number;             // from 1
  std::string_view bytes;  // recordSize of them, zero bytes past the end of a partial record
  std::string_view held;   // those the file holds: all of them but for a partial last record
};

// Hands every record of players.dat to `visit`, from record 1 on; the view lasts for the call.
// A missing file is an error here, never created. Throws FatalError.
template <typename Visit>
void forEachRecord(const storage::GameDirectory& game, Visit visit) {
  RecordReader reader(game, RecordReader::Missing::refused, "scanRecords");
  reader.search(0, RecordReader::noEnd, Direction::forward,
                [&](std::size_t index, std::string_view record) {
                  visit(ScannedRecord{static_cast<long>(index + 1), record, reader.held(index)});
                  return false;
                });
  reader.finish();
}

}  // namespace ordedit
