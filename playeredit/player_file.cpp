#include "player_file.h"

#include <sys/types.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "file_errors.h"
#include "save_changes.h"

namespace ordedit {

namespace {

off_t recordOffset(long recordNumber, const std::string& where, const std::string& path) {
  constexpr long lastNumber = std::numeric_limits<off_t>::max() / static_cast<off_t>(recordSize);
  if (recordNumber < 1 || recordNumber > lastNumber)
    throw base::FatalError("Bad record number", base::locationOf(where, path), path);
  return static_cast<off_t>(recordNumber - 1) * static_cast<off_t>(recordSize);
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

// The record `found` names, copied from its window and checked again by `holds`: a file cut
// short meanwhile leaves zero bytes in its place, and the record is gone as if the scan had
// met the end first. Nothing when it is gone or nothing was found.
template <typename Holds>
std::optional<FoundRecord> foundRecord(RecordReader& reader, std::optional<std::size_t> found,
                                       Holds holds) {
  const std::string record(found ? reader.record(*found) : std::string_view{});
  reader.finish();
  if (!found || !holds(record)) return std::nullopt;
  return FoundRecord{static_cast<long>(*found + 1), playerFromRecord(record), record};
}

}  // namespace

std::optional<FoundRecord> findRecord(const storage::GameDirectory& game,
                                      const std::string& alias) {
  RecordReader reader(game, RecordReader::Missing::created, "findRecord");
  // An empty alias (a name-list line without a tilde) names no player: it would match the
  // blank record that ends the player data, and a save would turn that record into a player.
  if (alias.empty()) return std::nullopt;
  const std::string upper = upperCased(alias);
  const std::string_view wanted = upper;
  const auto holdsAlias = [wanted](std::string_view record) { return aliasIs(record, wanted); };
  const auto found = reader.search(0, RecordReader::noEnd, Direction::forward,
                                   [&](std::size_t, std::string_view record) {
                                     return holdsAlias(record) || endsPlayerData(record);
                                   });
  return foundRecord(reader, found, holdsAlias);
}

std::string searchKeyOfAlias(std::string alias) {
  return upperCased(std::move(alias));
}

std::string searchKeyOfRecord(std::string_view record) {
  return upperCased(std::string(withoutTrailingSpaces(record.substr(0, aliasWidth))));
}

// A record that starts with a blank or a byte of 129 or more ends the player data.
bool endsPlayerData(std::string_view record) {
  const auto lead = static_cast<unsigned char>(record.empty() ? '\0' : record.front());
  return lead <= 32 || lead >= 129;
}

bool isDeletedRecord(std::string_view record) {
  return aliasIs(record, deletedMarker);
}

storage::FileChange recordChange(const storage::GameDirectory& game, long recordNumber,
                                 const FinalRecord& finalRecord) {
  const off_t offset = recordOffset(recordNumber, "savePlayerRecord", game.path(playerFileName));
  storage::FileChange change =
      storage::regionChange(game, playerFileName, offset, recordSize, "savePlayerRecord");
  change.after = fitToWidth(finalRecord(change.before), recordSize);
  return change;
}

std::size_t countDeletedRecords(const storage::GameDirectory& game) {
  RecordReader reader(game, RecordReader::Missing::created, "countDeletedRecords");
  std::size_t count = 0;
  reader.search(0, RecordReader::noEnd, Direction::forward,
                [&count](std::size_t, std::string_view record) {
                  count += isDeletedRecord(record) ? 1 : 0;
                  return false;
                });
  reader.finish();
  return count;
}

std::optional<FoundRecord> nearestDeleted(const storage::GameDirectory& game, long from,
                                          Direction direction) {
  RecordReader reader(game, RecordReader::Missing::created, "nearestDeleted");
  const auto deleted = [](std::size_t, std::string_view record) { return isDeletedRecord(record); };
  // Counted from 0, record `from` is index `from` - 1.
  const auto after = static_cast<std::size_t>(from);
  const std::size_t end = RecordReader::noEnd;
  std::optional<std::size_t> found;
  if (direction == Direction::forward) {
    found = reader.search(after, end, direction, deleted);
    if (!found) found = reader.search(0, after, direction, deleted);  // round from record 1
  } else {
    const std::size_t itself = after == 0 ? 0 : after - 1;
    found = reader.search(0, itself, direction, deleted);
    if (!found) found = reader.search(itself, end, direction, deleted);  // round from the last
  }
  return foundRecord(reader, found,
                     [](std::string_view record) { return isDeletedRecord(record); });
}

}  // namespace ordedit
