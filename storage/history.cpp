#include "history.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <nlohmann/json.hpp>

#include "files.h"
#include "save_changes.h"

namespace storage {

namespace {

// The live file is rotated once it holds this much; this many older files are kept.
constexpr off_t rotateAt = off_t{1} << 20;
constexpr int olderFiles = 3;
// No line the tools write comes near this; a longer one is no entry.
constexpr std::size_t longestLine = std::size_t{64} * 1024;
// The largest history file the tools leave: the live file just short of its rotation, and then
// the largest append of one save, whose entries are each well under 4 KiB as the tools write
// them. A larger file is read as no history.
constexpr off_t largestFile = rotateAt + static_cast<off_t>(mostEntriesPerSave) * 4096;
// No value an entry holds comes near this either.
constexpr std::size_t longestValue = 4096;

std::string olderName(int number) {
  return std::string(historyFileName) + "." + std::to_string(number);
}

bool stringAt(const nlohmann::json& object, const char* key, std::string& out) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return false;
  const auto& text = found->get_ref<const std::string&>();
  if (text.size() > longestValue) return false;
  out = text;
  return true;
}

// A value, or null where the side has none.
bool valueAt(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
  const auto found = object.find(key);
  if (found != object.end() && found->is_null()) {
    out.reset();
    return true;
  }
  std::string text;
  if (!stringAt(object, key, text)) return false;
  out = std::move(text);
  return true;
}

nlohmann::ordered_json valueOrNull(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

bool numberAt(const nlohmann::json& object, const char* key, long low, long high, long& out) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return false;
  const auto value = found->get<long long>();
  if (value < low || value > high) return false;
  out = static_cast<long>(value);
  return true;
}

// The lines of one history file, read without following a link and up to its bound.
void readFile(const GameDirectory& game, const std::string& name, HistoryRead& read) {
  constexpr const char* where = "readHistory";
  const FilePlace place = locateOwnFile(game, name, where);
  if (!place.status) return;
  if (!S_ISREG(place.status->st_mode)) {
    ++read.unreadable;  // a link or anything else at the name is never read through
    return;
  }
  const base::FileDescriptor file = openAt(place, O_RDONLY, where);
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || info.st_size > largestFile) {
    ++read.unreadable;
    return;
  }
  const std::string bytes = readAll(file.get(), place.shown, where);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty()) continue;
    if (auto entry = historyEntryOf(line))
      read.entries.push_back(std::move(*entry));
    else
      ++read.unreadable;
  }
}

// The live history made when it is missing, with the permissions of the tools' files, so that
// every operator's save can append to it. Its mode lasts before anything is written; its name
// lasts with the save's journal, which names the append and is synced under its own name in the
// same directory before any change.
void makeHistory(const GameDirectory& game, const std::string& where) {
  const FilePlace place = locateOwnFile(game, historyFileName, where);
  if (place.status) return;
  const int directory = place.directory.get();
  const int fd = openat(directory, place.name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0 && errno == EEXIST) return;  // another run made it meanwhile
  if (fd < 0) base::throwFileError(errno, place.shown, where);
  const base::FileDescriptor file(fd);
  if (fchmod(fd, sharedFileMode(directory)) != 0 || fsync(fd) != 0)
    base::throwFileError(errno, place.shown, where);
}

}  // namespace

std::string newHistoryId() {
  constexpr std::string_view hex = "0123456789abcdef";
  std::array<unsigned char, 8> random{};
  if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
    base::throwFileError(errno, "getrandom", "newHistoryId");
  std::string id;
  for (const unsigned char byte : random) {
    id += hex[byte >> 4];
    id += hex[byte & 15];
  }
  return id;
}

HistoryRun historyRunNow(std::string_view program, std::string_view how) {
  HistoryRun run;
  run.run = newHistoryId();
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  run.time = text.data();
  run.user = userName();
  run.uid = static_cast<long>(geteuid());
  run.program = program;
  run.how = how;
  return run;
}

std::string historyText(const std::vector<HistoryEntry>& entries) {
  std::string text;
  for (const HistoryEntry& entry : entries) {
    nlohmann::ordered_json object;
    object["id"] = entry.id;
    object["run"] = entry.run.run;
    object["time"] = entry.run.time;
    object["user"] = {{"name", entry.run.user}, {"uid", entry.run.uid}};
    object["program"] = entry.run.program;
    object["how"] = entry.run.how;
    if (entry.level != 0) {
      object["level"] = entry.level;
      object["number"] = entry.number;
    } else {
      object["record"] = entry.record;
      object["alias"] = {{"before", entry.aliasBefore}, {"after", entry.aliasAfter}};
      if (!entry.bbsName.empty()) object["bbsName"] = entry.bbsName;
    }
    object["field"] = entry.field;
    object["old"] = valueOrNull(entry.oldValue);
    object["new"] = valueOrNull(entry.newValue);
    text += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
  }
  return text;
}

std::optional<HistoryEntry> historyEntryOf(std::string_view line) {
  if (line.size() > longestLine) return std::nullopt;
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  HistoryEntry entry;
  const auto user = object.find("user");
  if (!stringAt(object, "id", entry.id) || !stringAt(object, "run", entry.run.run) ||
      !stringAt(object, "time", entry.run.time) || user == object.end() || !user->is_object() ||
      !stringAt(*user, "name", entry.run.user) ||
      !numberAt(*user, "uid", 0, 4294967295L, entry.run.uid) ||
      !stringAt(object, "program", entry.run.program) || !stringAt(object, "how", entry.run.how) ||
      !stringAt(object, "field", entry.field) || !valueAt(object, "old", entry.oldValue) ||
      !valueAt(object, "new", entry.newValue))
    return std::nullopt;
  if (object.contains("level")) {
    long level = 0;
    long number = 0;
    if (!numberAt(object, "level", 1, 12, level) || !numberAt(object, "number", 1, 1000, number))
      return std::nullopt;
    entry.level = static_cast<int>(level);
    entry.number = static_cast<int>(number);
    return entry;
  }
  if (!entry.oldValue || !entry.newValue) return std::nullopt;  // a player's field has both
  const auto alias = object.find("alias");
  if (!numberAt(object, "record", 1, 1L << 40, entry.record) || alias == object.end() ||
      !alias->is_object() || !stringAt(*alias, "before", entry.aliasBefore) ||
      !stringAt(*alias, "after", entry.aliasAfter))
    return std::nullopt;
  if (object.contains("bbsName") && !stringAt(object, "bbsName", entry.bbsName))
    return std::nullopt;
  return entry;
}

void addHistory(const GameDirectory& game, const std::vector<HistoryEntry>& entries,
                std::vector<FileChange>& changes, const std::string& where) {
  if (entries.empty()) return;
  rotateHistory(game, where);
  makeHistory(game, where);
  const std::string text =
      entries.size() <= mostEntriesPerSave
          ? historyText(entries)
          : historyText({entries.begin(), entries.begin() + mostEntriesPerSave});
  changes.push_back(appendChange(game, historyFileName, text, where));
}

void rotateHistory(const GameDirectory& game, const std::string& where) {
  const FilePlace live = locateOwnFile(game, historyFileName, where);
  if (!live.status || !S_ISREG(live.status->st_mode) || live.status->st_size < rotateAt) return;
  const int directory = live.directory.get();
  unlinkat(directory, game.entry(olderName(olderFiles)).c_str(), 0);
  for (int number = olderFiles - 1; number >= 1; --number)
    renameat(directory, game.entry(olderName(number)).c_str(), directory,
             game.entry(olderName(number + 1)).c_str());
  if (renameat(directory, live.name.c_str(), directory, game.entry(olderName(1)).c_str()) != 0)
    base::throwFileError(errno, live.shown, where);
  syncDirectory(directory, live.shown, where);
}

HistoryRead readHistory(const GameDirectory& game) {
  HistoryRead read;
  for (int number = olderFiles; number >= 1; --number) readFile(game, olderName(number), read);
  readFile(game, std::string(historyFileName), read);
  return read;
}

}  // namespace storage
