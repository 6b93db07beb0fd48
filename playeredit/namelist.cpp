#include "namelist.h"

#include <unistd.h>

#include <cstddef>
#include <optional>
#include <utility>

#include "console.h"
#include "files.h"
#include "items.h"
#include "keyboard.h"

namespace ordedit {

namespace {

constexpr const char* nameSeparator = " ~";
constexpr const char* lineEnd = "\r\n";

std::string nameListPath(const EditorState& state) {
  return state.gameDirectory + "namelist.dat";
}

// The bbsName is everything before the first tilde but the character just before it (the
// writer's space); the alias is everything after it. A line without a tilde is all bbsName.
NameEntry entryFromItem(const std::string& item) {
  const std::size_t tilde = item.find('~');
  if (tilde == std::string::npos) return {item, ""};
  return {item.substr(0, tilde == 0 ? 0 : tilde - 1), item.substr(tilde + 1)};
}

NameList readNameList(const std::string& path) {
  console::TextFile file = console::openTextFile(path);
  NameList list;
  list.loadedBytes = file.bytes;
  while (!console::atEndOfFile(file)) list.entries.push_back(entryFromItem(readTextItem(file)));
  return list;
}

// The file from its end-of-file mark (0x1A) on. That part is no part of the list, but a
// rewrite keeps it: a name can hold the byte, and the game appends past it, so dropping it
// would lose players.
std::string bytesFromEndMark(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0) return {};
  const std::string raw = console::readWholeFile(path, "rewriteNameList");
  const std::size_t mark = raw.find('\x1a');
  return mark == std::string::npos ? std::string() : raw.substr(mark);
}

std::string nameLine(const NameEntry& entry) {
  std::string line = entry.bbsName;
  line += nameSeparator;
  line += entry.alias;
  line += lineEnd;
  return line;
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
  NameList fresh = readNameList(nameListPath(state));
  if (fresh.loadedBytes == list.loadedBytes) return index;
  list = std::move(fresh);
  const auto isEdited = [&](std::size_t i) {
    return list.entries[i].bbsName == edited.bbsName && list.entries[i].alias == edited.alias;
  };
  if (index < list.entries.size() && isEdited(index)) return index;
  for (std::size_t i = 0; i < list.entries.size(); ++i)
    if (isEdited(i)) return i;
  console::printText("The game has changed the name list and " + edited.bbsName + nameSeparator +
                         edited.alias + " is no longer in it;",
                     console::endLine);
  console::printText("namelist.dat was left as the game wrote it. Press any key.",
                     console::endLine);
  console::waitKey();
  return std::nullopt;
}

}  // namespace

void loadNameList(EditorState& state) {
  state.nameList = readNameList(nameListPath(state));
  state.nameListStale = false;
}

void rewriteNameList(EditorState& state) {
  std::string bytes;
  for (const auto& entry : state.nameList.entries) bytes += nameLine(entry);
  const std::string path = nameListPath(state);
  console::replaceFile(path, bytes + bytesFromEndMark(path), "rewriteNameList");
  state.nameList.loadedBytes = std::move(bytes);
}

void renameNameEntry(EditorState& state, int entryNumber, const std::string& alias) {
  const auto index = editedEntryIndex(state, entryNumber);
  if (!index) return;
  state.nameList.entries[*index].alias = alias;
  rewriteNameList(state);
}

void removeNameEntry(EditorState& state, int entryNumber) {
  const auto index = editedEntryIndex(state, entryNumber);
  if (!index) return;
  auto& entries = state.nameList.entries;
  std::swap(entries[*index], entries.back());
  entries.pop_back();
  rewriteNameList(state);
}

void appendNameLine(const EditorState& state, const NameEntry& entry) {
  console::appendToFile(nameListPath(state), nameLine(entry), "appendNameLine");
}

}  // namespace ordedit
