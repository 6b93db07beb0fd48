#include "namelist.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "files.h"
#include "items.h"
#include "player_file.h"
#include "save_changes.h"

namespace ordedit {

namespace {

constexpr const char* nameSeparator = " ~";
constexpr const char* lineEnd = "\r\n";

// The bbsName is everything before the first tilde but the character just before it (the
// writer's space); the alias is everything after it. A line without a tilde is all bbsName.
NameEntry entryFromItem(const std::string& item) {
  const std::size_t tilde = item.find('~');
  if (tilde == std::string::npos) return {item, ""};
  return {item.substr(0, tilde == 0 ? 0 : tilde - 1), item.substr(tilde + 1)};
}

// What the rewrite must keep of the file beyond the entries: the lines the game appended
// since the list was read, and everything from an end-of-file mark (0x1A) on, which is no
// part of the list but may hold players the game appended past a name holding the byte.
std::string bytesToCarry(const std::string& now, const std::string& loaded) {
  if (now.starts_with(loaded)) return now.substr(loaded.size());
  const std::size_t mark = now.find('\x1a');
  return mark == std::string::npos ? std::string() : now.substr(mark);
}

// One line, in double quotes when it holds a comma (an alias typed in quotes may), so that it
// reads back as one item.
std::string nameLine(const NameEntry& entry) {
  std::string line = text::fileItem(entry.bbsName + nameSeparator + entry.alias);
  line += lineEnd;
  return line;
}

std::string entriesText(const NameList& list) {
  std::string bytes;
  for (const auto& entry : list.entries) bytes += nameLine(entry);
  return bytes;
}

// Lines the game appends meanwhile are kept: those already in the file are carried into the
// new one, and those that reach the old file while the new one is being written are appended
// to the new one once it has the name. A carried line makes the next check reload the list.
storage::FileChange nameListChange(const storage::GameDirectory& game, const NameList& list) {
  storage::FileChange change =
      storage::wholeFileChange(game, nameListFileName, {}, "rewriteNameList");
  change.after = entriesText(list) + bytesToCarry(change.before, list.loadedBytes);
  change.carriesLateLines = true;
  return change;
}

// The index of the edited entry in the list as namelist.dat holds it now, the fresh list
// taking the place of `list` when the game has changed the file since it was loaded; nothing
// when it is not there, and then `gone` names it if the game took it out.
std::optional<std::size_t> editedEntryIndex(const storage::GameDirectory& game, NameList& list,
                                            int entryNumber, NameListEdit& edit) {
  if (entryNumber < 1 || entryNumber > list.nameCount()) return std::nullopt;
  const auto index = static_cast<std::size_t>(entryNumber - 1);
  const NameEntry edited = list.entries[index];
  NameList fresh = loadNameList(game);
  if (fresh.loadedBytes == list.loadedBytes) return index;
  list = std::move(fresh);
  if (index < list.entries.size() && list.entries[index] == edited) return index;
  const auto found = std::find(list.entries.begin(), list.entries.end(), edited);
  if (found != list.entries.end()) return static_cast<std::size_t>(found - list.entries.begin());
  edit.gone = edited;
  return std::nullopt;
}

}  // namespace

NameList loadNameList(const storage::GameDirectory& game) {
  text::TextFile file = text::textFileOf(
      game.path(nameListFileName), storage::readDataFile(game, nameListFileName, "openTextFile"));
  NameList list;
  list.loadedBytes = file.bytes;
  while (!text::atEndOfFile(file)) list.entries.push_back(entryFromItem(readTextItem(file)));
  return list;
}

void noteNameListWritten(NameList& list) {
  list.loadedBytes = entriesText(list);
}

NameListEdit renamedEntry(const storage::GameDirectory& game, NameList& list, int entryNumber,
                          const std::string& alias) {
  NameListEdit edit;
  if (const auto index = editedEntryIndex(game, list, entryNumber, edit)) {
    list.entries[*index].alias = alias;
    edit.change = nameListChange(game, list);
  }
  return edit;
}

NameListEdit removedEntry(const storage::GameDirectory& game, NameList& list, int entryNumber) {
  NameListEdit edit;
  if (const auto index = editedEntryIndex(game, list, entryNumber, edit)) {
    std::swap(list.entries[*index], list.entries.back());
    list.entries.pop_back();
    edit.change = nameListChange(game, list);
  }
  return edit;
}

storage::FileChange nameLineChange(const storage::GameDirectory& game, const NameEntry& entry) {
  return storage::appendChange(game, nameListFileName, nameLine(entry), "appendNameLine");
}

int nameEntryOf(const NameList& list, const std::string& alias) {
  const std::string key = searchKeyOfAlias(alias);
  for (int number = 1; number <= list.nameCount(); ++number)
    if (searchKeyOfAlias(list.entries[static_cast<std::size_t>(number - 1)].alias) == key)
      return number;
  return 0;
}

}  // namespace ordedit
