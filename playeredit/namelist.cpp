#include "namelist.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "console.h"
#include "files.h"
#include "items.h"
#include "keyboard.h"
#include "player_file.h"
#include "save_changes.h"
#include "wrap.h"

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

NameList readNameList(const storage::GameDirectory& game) {
  text::TextFile file = text::textFileOf(
      game.path(nameListFileName), storage::readDataFile(game, nameListFileName, "openTextFile"));
  NameList list;
  list.loadedBytes = file.bytes;
  while (!text::atEndOfFile(file)) list.entries.push_back(entryFromItem(readTextItem(file)));
  return list;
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

// The index of the edited entry in the list as namelist.dat holds it now. When the game has
// changed the file since it was loaded, the fresh list takes the place of the one in memory
// and the entry is looked for there by its names (at its old place first). Nothing when it
// is gone; the operator is told so.
std::optional<std::size_t> editedEntryIndex(EditorState& state, int entryNumber) {
  NameList& list = state.nameList;
  if (entryNumber < 1 || entryNumber > list.nameCount()) return std::nullopt;
  const auto index = static_cast<std::size_t>(entryNumber - 1);
  const NameEntry edited = list.entries[index];
  NameList fresh = readNameList(state.game);
  if (fresh.loadedBytes == list.loadedBytes) return index;
  list = std::move(fresh);
  const auto isEdited = [&](std::size_t i) {
    return list.entries[i].bbsName == edited.bbsName && list.entries[i].alias == edited.alias;
  };
  if (index < list.entries.size() && isEdited(index)) return index;
  for (std::size_t i = 0; i < list.entries.size(); ++i)
    if (isEdited(i)) return i;
  console::printWrapped("The game has changed the name list and " + edited.bbsName + nameSeparator +
                        edited.alias + " is no longer in it;");
  console::printWrapped("namelist.dat was left as the game wrote it. Press any key.");
  console::waitKey();
  return std::nullopt;
}

}  // namespace

void loadNameList(EditorState& state) {
  state.nameList = readNameList(state.game);
  state.nameListStale = false;
}

// Lines the game appends meanwhile are kept: those already in the file are carried into the
// new one, and those that reach the old file while the new one is being written are appended
// to the new one once it has the name. A carried line makes the next check reload the list.
storage::FileChange nameListChange(const EditorState& state) {
  storage::FileChange change =
      storage::wholeFileChange(state.game, nameListFileName, {}, "rewriteNameList");
  change.after =
      entriesText(state.nameList) + bytesToCarry(change.before, state.nameList.loadedBytes);
  change.carriesLateLines = true;
  return change;
}

void noteNameListWritten(EditorState& state) {
  state.nameList.loadedBytes = entriesText(state.nameList);
}

std::optional<storage::FileChange> renamedNameList(EditorState& state, int entryNumber,
                                                   const std::string& alias) {
  const auto index = editedEntryIndex(state, entryNumber);
  if (!index) return std::nullopt;
  state.nameList.entries[*index].alias = alias;
  return nameListChange(state);
}

std::optional<storage::FileChange> nameListWithout(EditorState& state, int entryNumber) {
  const auto index = editedEntryIndex(state, entryNumber);
  if (!index) return std::nullopt;
  auto& entries = state.nameList.entries;
  std::swap(entries[*index], entries.back());
  entries.pop_back();
  return nameListChange(state);
}

storage::FileChange nameLineChange(const EditorState& state, const NameEntry& entry) {
  return storage::appendChange(state.game, nameListFileName, nameLine(entry), "appendNameLine");
}

}  // namespace ordedit
