/*
 * Reads players.dat by windows whose first record is a multiple of perWindow_. take() sets the
 * window state on which record(), held() and recordAt() depend.
 */
#include "record_scan.h"

#include <fcntl.h>

#include "player_file.h"

namespace ordedit {

RecordReader::RecordReader(const storage::GameDirectory& game, Missing missing,
                           const std::string& where)
    : descriptor_(storage::openDataFile(game, playerFileName,
                                        missing == Missing::created ? O_RDONLY | O_CREAT : O_RDONLY,
                                        where)),
      file_(descriptor_.get(), recordSize, game.path(playerFileName), where),
      perWindow_(file_.windowSize() / recordSize) {}

std::size_t RecordReader::take(std::size_t index) {
  // With 100 records to a window, index 250 gives first_ 200.
  first_ = index - index % perWindow_;
  bytes_ = file_.window(static_cast<std::uint64_t>(first_) * recordSize);
  taken_ = true;
  const std::size_t whole = bytes_.size() / recordSize;
  const std::size_t piece = bytes_.size() % recordSize;
  inWindow_ = piece == 0 ? whole : whole + 1;
  if (piece != 0) {
    // Cleared first, so the missing bytes read as zeros and not as an earlier piece.
    lastRecord_.fill('\0');
    std::copy_n(bytes_.data() + whole * recordSize, piece, lastRecord_.data());
  }
  return inWindow_;
}

std::size_t RecordReader::recordCount() const {
  // Rounds up: one byte past two whole records counts as three.
  return static_cast<std::size_t>((file_.fileSize() + recordSize - 1) / recordSize);
}

}  // namespace ordedit
