#include "player_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "files.h"
#include "mapped_file.h"
#include "numbers.h"
#include "save_changes.h"

namespace ordedit {

namespace {

constexpr std::size_t unusedColumns = 2;  // columns 239-240, never read, written as spaces

constexpr std::size_t widthOfFields() {
  std::size_t total = 0;
  for (const auto& field : recordFields) total += field.width;
  return total;
}
static_assert(widthOfFields() + unusedColumns == recordSize);

constexpr char statusEnd = '|';

constexpr std::size_t widthOfSubFields() {
  std::size_t total = 0;
  for (const auto& subField : statusSubFields) total += subField.width;
  return total;
}
static_assert(widthOfSubFields() + 1 == statusStringWidth);

// A scan reads this many records at a time.
constexpr std::size_t recordsPerBlock = 1024;

// players.dat, open for one operation. A missing file is created empty.
struct PlayerFile {
  std::string path;
  std::string where;
  base::FileDescriptor file;
  int fd;

  PlayerFile(const EditorState& state, int access, std::string operation)
      : path(state.game.path(playerFileName)),
        where(std::move(operation)),
        file(storage::openDataFile(state.game, playerFileName, access | O_CREAT, where)),
        fd(file.get()) {}
};

off_t recordOffset(long recordNumber, const std::string& where, const std::string& path) {
  constexpr long lastNumber = std::numeric_limits<off_t>::max() / static_cast<off_t>(recordSize);
  if (recordNumber < 1 || recordNumber > lastNumber)
    throw base::FatalError("Bad record number", base::locationOf(where, path), path);
  return static_cast<off_t>(recordNumber - 1) * static_cast<off_t>(recordSize);
}

// Fills `buffer` from `offset` on; gives the bytes read, fewer only at the end of the file.
std::size_t readFully(int fd, off_t offset, std::string& buffer, const std::string& path,
                      const std::string& where) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n =
        pread(fd, buffer.data() + got, buffer.size() - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      base::throwFileError(errno, path, where);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

constexpr std::size_t noEnd = std::numeric_limits<std::size_t>::max();

// players.dat read for one scan, a window at a time (mapped where it can be). Records are
// counted from 0 here. A last piece of the file shorter than a record reads as a record whose
// missing bytes are zero bytes.
class RecordWindows {
  static constexpr std::size_t readAhead = 16 * recordSize;

 public:
  explicit RecordWindows(const PlayerFile& file)
      : file_(file.fd, recordSize, file.path, file.where),
        perWindow_(file_.windowSize() / recordSize) {}

  std::size_t recordsPerWindow() const { return perWindow_; }
  // How many records the file holds now, the last piece included.
  std::size_t recordCount() const {
    return static_cast<std::size_t>((file_.fileSize() + recordSize - 1) / recordSize);
  }

  // Takes the window that holds record `index`; gives how many records it holds from its
  // first, fewer than recordsPerWindow() only at the end of the file.
  std::size_t take(std::size_t index) {
    first_ = index - index % perWindow_;
    bytes_ = file_.window(static_cast<std::uint64_t>(first_) * recordSize);
    const std::size_t whole = bytes_.size() / recordSize;
    const std::size_t piece = bytes_.size() % recordSize;
    if (piece == 0) return whole;
    lastRecord_.fill('\0');
    std::copy_n(bytes_.data() + whole * recordSize, piece, lastRecord_.data());
    return whole + 1;
  }
  // Record `index` of the window taken. The scans go through a window record by record and
  // stall on each record's first cache line, so the line of a record some way ahead is asked
  // for too: the reads from memory then overlap (a scan takes about two thirds of the time).
  std::string_view record(std::size_t index) const {
    const std::size_t at = (index - first_) * recordSize;
    if (at + readAhead < bytes_.size()) __builtin_prefetch(bytes_.data() + at + readAhead);
    return at + recordSize <= bytes_.size() ? bytes_.substr(at, recordSize)
                                            : std::string_view(lastRecord_.data(), recordSize);
  }
  // Reports a read error met on a mapped window; called before the result is used.
  void finish() { file_.finish(); }

 private:
  storage::MappedFile file_;
  std::size_t perWindow_;
  std::size_t first_ = 0;
  std::string_view bytes_;
  std::array<char, recordSize> lastRecord_{};
};

std::string_view trailingSpacesCut(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string withoutTrailingSpaces(std::string_view text) {
  return std::string(trailingSpacesCut(text));
}

// Only the letters a to z change.
char upperCasedLetter(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Whether the record's alias, without its trailing spaces and upper-cased, is `wanted` (given
// upper-cased). Compared in place and from the end of `wanted`, where aliases that begin alike
// (Player1, Player2) differ, so that it is mostly decided by one byte: the scans ask this of
// every record, at the speed of reading.
bool aliasIs(std::string_view record, std::string_view wanted) {
  if (wanted.size() > aliasWidth || (!wanted.empty() && wanted.back() == ' ')) return false;
  const std::string_view alias = record.substr(0, aliasWidth);
  const auto wantedEnd = alias.begin() + static_cast<std::ptrdiff_t>(wanted.size());
  return std::equal(wanted.rbegin(), wanted.rend(), std::make_reverse_iterator(wantedEnd),
                    [](char upper, char stored) { return upperCasedLetter(stored) == upper; }) &&
         alias.find_first_not_of(' ', wanted.size()) == std::string_view::npos;
}

// The first (forward) or last (backward) deleted record among records [begin, end), counted
// from 0, with its window taken; or nothing.
std::optional<std::size_t> deletedAmong(RecordWindows& windows, std::size_t begin, std::size_t end,
                                        Direction direction) {
  const std::size_t perWindow = windows.recordsPerWindow();
  if (direction == Direction::forward) {
    for (std::size_t first = begin - begin % perWindow; first < end; first += perWindow) {
      const std::size_t held = windows.take(first);
      for (std::size_t i = std::max(begin, first); i < std::min(end, first + held); ++i)
        if (isDeletedRecord(windows.record(i))) return i;
      if (held < perWindow) break;  // the end of the file
    }
    return std::nullopt;
  }
  end = std::min(end, windows.recordCount());
  if (begin >= end) return std::nullopt;
  for (std::size_t first = (end - 1) - (end - 1) % perWindow;; first -= perWindow) {
    const std::size_t last = std::min(end, first + windows.take(first));
    for (std::size_t i = last; i > std::max(begin, first);)
      if (isDeletedRecord(windows.record(--i))) return i;
    if (first <= begin) return std::nullopt;
  }
}

// The first record whose alias is `wanted` (upper-cased), counted from 0, with its window
// taken; nothing when a record that ends the player data or the end of the file comes first.
std::optional<std::size_t> firstRecordWithAlias(RecordWindows& windows, std::string_view wanted) {
  const std::size_t perWindow = windows.recordsPerWindow();
  for (std::size_t first = 0;; first += perWindow) {
    const std::size_t held = windows.take(first);
    for (std::size_t i = first; i < first + held; ++i) {
      const std::string_view record = windows.record(i);
      if (aliasIs(record, wanted)) return i;
      if (endsPlayerData(record)) return std::nullopt;
    }
    if (held < perWindow) return std::nullopt;
  }
}

// A fight count of zero or less (an empty or non-numeric text included) becomes "0".
void normaliseFightCount(std::string& count) {
  if (text::numericValue(count) <= 0)
    count.assign(1, '0');  // not = "0": GCC 12 at -O2 warns wrongly (-Wrestrict) on that
}

void takeFields(std::string_view record, PlayerRecord& player) {
  std::size_t column = 0;
  for (const auto& field : recordFields) {
    const std::string_view stored = record.substr(column, field.width);
    // assign, not a new string: a record loaded again and again keeps its strings' room
    (player.*field.member)
        .assign(field.loading == Loading::trimmed ? trailingSpacesCut(stored) : stored);
    column += field.width;
  }
  normaliseFightCount(player.closetFights);
  normaliseFightCount(player.playerFights);
}

std::string recordText(const PlayerRecord& player) {
  std::string record;
  record.reserve(recordSize);
  for (const auto& field : recordFields) record += fitToWidth(player.*field.member, field.width);
  record.append(unusedColumns, ' ');
  return record;
}

std::string_view displayValue(SubFieldKind kind, std::string_view stored) {
  if (stored.empty()) return {};
  switch (kind) {
    case SubFieldKind::spaceMeansYes:
      return stored == " " ? "Y" : "N";
    case SubFieldKind::spaceMeansNo:
      return stored == " " ? "N" : "Y";
    case SubFieldKind::aliveState:
      if (stored == " ") return "Y";
      if (stored == "^") return "N";
      if (stored == "#") return "T";
      return {};
    case SubFieldKind::asStored:
      break;
  }
  return stored;
}

std::string storedValue(SubFieldKind kind, const std::string& shown,
                        const std::string& storedAliveCharacter) {
  switch (kind) {
    case SubFieldKind::spaceMeansYes:
      return shown == "Y" ? " " : "!";
    case SubFieldKind::spaceMeansNo:
      return shown == "N" ? " " : "+";
    case SubFieldKind::aliveState:
      if (shown == "Y") return " ";
      if (shown == "N") return "^";
      if (shown == "T") return "#";
      return storedAliveCharacter;
    case SubFieldKind::asStored:
      break;
  }
  return shown;
}

}  // namespace

std::string upperCased(std::string text) {
  for (char& ch : text) ch = upperCasedLetter(ch);
  return text;
}

void clearPlayerRecord(PlayerRecord& record) {
  for (const auto& field : recordFields) (record.*field.member).clear();
}

bool findPlayerByAlias(EditorState& state, const std::string& alias) {
  PlayerFile file(state, O_RDONLY, "findPlayerByAlias");
  state.currentPlayer.alias.clear();
  // An empty alias (a name-list line without a tilde) names no player: it would match the
  // blank record that ends the player data, and a save would turn that record into a player.
  if (alias.empty()) return false;
  RecordWindows windows(file);
  const std::string wanted = upperCased(alias);
  const std::optional<std::size_t> found = firstRecordWithAlias(windows, wanted);
  // Copied from the window, the record is checked again: a file cut short meanwhile leaves
  // zero bytes in its place, and the record is gone as if the scan had met the end first.
  const std::string record(found ? windows.record(*found) : std::string_view{});
  windows.finish();
  if (!found || !aliasIs(record, wanted)) return false;
  takeFields(record, state.currentPlayer);
  state.foundRecordNumber = static_cast<long>(*found + 1);
  return true;
}

std::string searchKeyOfAlias(std::string alias) {
  return upperCased(std::move(alias));
}

std::string searchKeyOfRecord(std::string_view record) {
  return upperCased(withoutTrailingSpaces(record.substr(0, aliasWidth)));
}

// A record that starts with a blank or a byte of 129 or more ends the player data.
bool endsPlayerData(std::string_view record) {
  const auto lead = static_cast<unsigned char>(record.empty() ? '\0' : record.front());
  return lead <= 32 || lead >= 129;
}

bool isDeletedRecord(std::string_view record) {
  return aliasIs(record, deletedMarker);
}

void loadFromRecord(std::string_view record, PlayerRecord& player) {
  if (record.size() >= recordSize) {
    takeFields(record.substr(0, recordSize), player);
    return;
  }
  std::array<char, recordSize> whole{};
  std::copy(record.begin(), record.end(), whole.begin());
  takeFields(std::string_view(whole.data(), whole.size()), player);
}

PlayerRecord playerFromRecord(std::string_view record) {
  PlayerRecord player;
  loadFromRecord(record, player);
  return player;
}

RecordScan::RecordScan(const storage::GameDirectory& game)
    : path_(game.path(playerFileName)),
      file_(storage::openDataFile(game, playerFileName, O_RDONLY, "scanRecords")) {}

bool RecordScan::next(std::string_view& record) {
  if (used_ == held_) {
    offset_ += static_cast<off_t>(held_);
    block_.resize(recordsPerBlock * recordSize);
    held_ = readFully(file_.get(), offset_, block_, path_, "scanRecords");
    used_ = 0;
    if (held_ == 0) return false;
  }
  record = std::string_view(block_).substr(used_, std::min(recordSize, held_ - used_));
  used_ += record.size();
  ++number_;
  return true;
}

storage::FileChange recordChange(const EditorState& state, long recordNumber,
                                 const FinalRecord& finalRecord) {
  const off_t offset =
      recordOffset(recordNumber, "savePlayerRecord", state.game.path(playerFileName));
  storage::FileChange change =
      storage::regionChange(state.game, playerFileName, offset, recordSize, "savePlayerRecord");
  change.after = fitToWidth(finalRecord(change.before), recordSize);
  return change;
}

std::string recordBytes(const PlayerRecord& player) {
  return recordText(player);
}

std::size_t countDeletedRecords(const EditorState& state) {
  PlayerFile file(state, O_RDONLY, "countDeletedRecords");
  RecordWindows windows(file);
  const std::size_t perWindow = windows.recordsPerWindow();
  std::size_t count = 0;
  for (std::size_t first = 0;; first += perWindow) {
    const std::size_t held = windows.take(first);
    for (std::size_t i = first; i < first + held; ++i)
      count += isDeletedRecord(windows.record(i)) ? 1 : 0;
    if (held < perWindow) break;
  }
  windows.finish();
  return count;
}

long loadNearestDeleted(EditorState& state, long from, Direction direction) {
  PlayerFile file(state, O_RDONLY, "loadNearestDeleted");
  RecordWindows windows(file);
  // Counted from 0, record `from` is index `from` - 1.
  const auto after = static_cast<std::size_t>(from);
  std::optional<std::size_t> found;
  if (direction == Direction::forward) {
    found = deletedAmong(windows, after, noEnd, direction);
    if (!found) found = deletedAmong(windows, 0, after, direction);  // round from record 1
  } else {
    const std::size_t itself = after == 0 ? 0 : after - 1;
    found = deletedAmong(windows, 0, itself, direction);
    if (!found) found = deletedAmong(windows, itself, noEnd, direction);  // round from the last
  }
  const std::string record(found ? windows.record(*found) : std::string_view{});
  windows.finish();
  if (!found || !isDeletedRecord(record)) return 0;  // checked again, as in the search by alias
  takeFields(record, state.currentPlayer);
  return static_cast<long>(*found + 1);
}

std::string padToWidth(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string fitToWidth(const std::string& text, std::size_t width) {
  return padToWidth(text.substr(0, width), width);
}

void unpackStatusString(std::string_view statusString, StatusFields& fields) {
  std::size_t position = 0;
  for (const auto& subField : statusSubFields) {
    const std::string_view stored =
        position < statusString.size() ? statusString.substr(position, subField.width) : "";
    (fields.*subField.member).assign(displayValue(subField.kind, stored));
    if (subField.kind == SubFieldKind::aliveState) fields.storedAliveCharacter.assign(stored);
    position += subField.width;
  }
}

StatusFields unpackStatusString(const std::string& statusString) {
  StatusFields fields;
  unpackStatusString(statusString, fields);
  return fields;
}

std::string packStatusString(const StatusFields& fields) {
  std::string packed;
  packed.reserve(statusStringWidth);
  for (const auto& subField : statusSubFields)
    packed +=
        fitToWidth(storedValue(subField.kind, fields.*subField.member, fields.storedAliveCharacter),
                   subField.width);
  packed += statusEnd;
  return packed;
}

}  // namespace ordedit
