#include "player_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>
#include <utility>

#include "files.h"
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
  int fd = -1;

  PlayerFile(const EditorState& state, int access, std::string operation)
      : path(state.gameDirectory + "players.dat"), where(std::move(operation)) {
    fd = open(path.c_str(), access | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) console::throwFileError(errno, path, where);
  }
  PlayerFile(const PlayerFile&) = delete;
  PlayerFile& operator=(const PlayerFile&) = delete;
  ~PlayerFile() {
    if (fd >= 0) close(fd);
  }

  [[noreturn]] void fail(int error) const { console::throwFileError(error, path, where); }

  // Closes the file, reporting a failure (after a write it can mean lost data).
  void closeChecked() {
    const int closing = fd;
    fd = -1;
    if (close(closing) != 0) fail(errno);
  }
};

off_t recordOffset(long recordNumber, const std::string& where, const std::string& path) {
  constexpr long lastNumber = std::numeric_limits<off_t>::max() / static_cast<off_t>(recordSize);
  if (recordNumber < 1 || recordNumber > lastNumber)
    throw console::FatalError("Bad record number", console::locationOf(where, path));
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
      console::throwFileError(errno, path, where);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::size_t readAt(const PlayerFile& file, off_t offset, std::string& buffer) {
  return readFully(file.fd, offset, buffer, file.path, file.where);
}

// Reads the records from index `first` (counted from 0) on, at most recordsPerBlock of them,
// into `block`; gives how many lie at least partly in the file. Bytes past the end are zero.
std::size_t readBlock(const PlayerFile& file, std::size_t first, std::string& block) {
  block.resize(recordsPerBlock * recordSize);
  const std::size_t got = readAt(file, static_cast<off_t>(first * recordSize), block);
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), '\0');
  return (got + recordSize - 1) / recordSize;
}

std::string_view recordIn(const std::string& block, std::size_t index) {
  return std::string_view(block).substr(index * recordSize, recordSize);
}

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
// upper-cased). Compared in place: the scans ask this of every record, at the speed of reading.
bool aliasIs(std::string_view record, std::string_view wanted) {
  const std::string_view alias = trailingSpacesCut(record.substr(0, aliasWidth));
  return alias.size() == wanted.size() &&
         std::equal(alias.begin(), alias.end(), wanted.begin(),
                    [](char stored, char upper) { return upperCasedLetter(stored) == upper; });
}

// A fight count of zero or less (an empty or non-numeric text included) becomes "0".
void normaliseFightCount(std::string& count) {
  if (console::numericValue(count) <= 0)
    count.assign(1, '0');  // not = "0": GCC 12 at -O2 warns wrongly (-Wrestrict) on that
}

void takeFields(std::string_view record, PlayerRecord& player) {
  std::size_t column = 0;
  for (const auto& field : recordFields) {
    const std::string_view stored = record.substr(column, field.width);
    player.*field.member =
        field.loading == Loading::trimmed ? withoutTrailingSpaces(stored) : std::string(stored);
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

std::string displayValue(SubFieldKind kind, const std::string& stored) {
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
  const std::string wanted = upperCased(alias);
  std::string block;
  for (std::size_t first = 0;; first += recordsPerBlock) {
    const std::size_t count = readBlock(file, first, block);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view record = recordIn(block, i);
      if (aliasIs(record, wanted)) {
        takeFields(record, state.currentPlayer);
        state.foundRecordNumber = static_cast<long>(first + i + 1);
        return true;
      }
      if (endsPlayerData(record)) return false;
    }
    if (count < recordsPerBlock) return false;
  }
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

PlayerRecord playerFromRecord(std::string_view record) {
  std::string whole(record.substr(0, recordSize));
  whole.resize(recordSize, '\0');
  PlayerRecord player;
  takeFields(whole, player);
  return player;
}

RecordScan::RecordScan(const std::string& path) : path_(path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) console::throwFileError(errno, path, "scanRecords");
}

RecordScan::~RecordScan() {
  if (fd_ >= 0) close(fd_);
}

bool RecordScan::next(std::string_view& record) {
  if (used_ == held_) {
    offset_ += static_cast<off_t>(held_);
    block_.resize(recordsPerBlock * recordSize);
    held_ = readFully(fd_, offset_, block_, path_, "scanRecords");
    used_ = 0;
    if (held_ == 0) return false;
  }
  record = std::string_view(block_).substr(used_, std::min(recordSize, held_ - used_));
  used_ += record.size();
  ++number_;
  return true;
}

void loadPlayerByNumber(EditorState& state, long recordNumber) {
  const off_t offset =
      recordOffset(recordNumber, "loadPlayerByNumber", state.gameDirectory + "players.dat");
  PlayerFile file(state, O_RDONLY, "loadPlayerByNumber");
  std::string record(recordSize, '\0');
  readAt(file, offset, record);  // what lies past the end stays zero bytes
  takeFields(record, state.currentPlayer);
}

console::FileChange recordChange(const EditorState& state, long recordNumber,
                                 const FinalRecord& finalRecord) {
  const std::string path = state.gameDirectory + "players.dat";
  const off_t offset = recordOffset(recordNumber, "savePlayerRecord", path);
  console::FileChange change = console::regionChange(path, offset, recordSize, "savePlayerRecord");
  change.after = fitToWidth(finalRecord(change.before), recordSize);
  return change;
}

std::string recordBytes(const PlayerRecord& player) {
  return recordText(player);
}

// A failed write puts the record's old bytes back and cuts a file it lengthened back to its
// old size (unless another writer has added to it since), so that players.dat is as it was.
void savePlayerRecord(EditorState& state, long recordNumber) {
  const auto edited = [record = recordText(state.currentPlayer)](std::string_view) {
    return record;
  };
  console::saveChanges(state.gameDirectory, {recordChange(state, recordNumber, edited)},
                       "savePlayerRecord");
  clearPlayerRecord(state.currentPlayer);
}

std::vector<long> findDeletedRecords(const EditorState& state) {
  PlayerFile file(state, O_RDONLY, "findDeletedRecords");
  std::vector<long> numbers;
  std::string block;
  for (std::size_t first = 0;; first += recordsPerBlock) {
    const std::size_t count = readBlock(file, first, block);
    for (std::size_t i = 0; i < count; ++i)
      if (isDeletedRecord(recordIn(block, i))) numbers.push_back(static_cast<long>(first + i + 1));
    if (count < recordsPerBlock) return numbers;
  }
}

std::string padToWidth(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string fitToWidth(const std::string& text, std::size_t width) {
  return padToWidth(text.substr(0, width), width);
}

StatusFields unpackStatusString(const std::string& statusString) {
  StatusFields fields;
  std::size_t position = 0;
  for (const auto& subField : statusSubFields) {
    const std::string stored =
        position < statusString.size() ? statusString.substr(position, subField.width) : "";
    fields.*subField.member = displayValue(subField.kind, stored);
    if (subField.kind == SubFieldKind::aliveState) fields.storedAliveCharacter = stored;
    position += subField.width;
  }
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
