#include "namelist.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>
#include <utility>

#include "console.h"
#include "files.h"
#include "items.h"
#include "keyboard.h"
#include "wrap.h"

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

// namelist.dat as it is now, open, so that what the game appends to it while it is being
// replaced can still be read after the new file has taken its name.
struct OpenNameList {
  int fd = -1;  // -1 when there is no file
  std::string bytes;
  OpenNameList() = default;
  OpenNameList(const OpenNameList&) = delete;
  OpenNameList& operator=(const OpenNameList&) = delete;
  ~OpenNameList() {
    if (fd >= 0) close(fd);
  }
};

// Appends what the file holds past `bytes` to `bytes`; gives what was added.
std::string readRest(OpenNameList& file, const std::string& path) {
  std::string added;
  char block[8192];
  for (;;) {
    const ssize_t got =
        pread(file.fd, block, sizeof block, static_cast<off_t>(file.bytes.size() + added.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) console::throwFileError(errno, path, "rewriteNameList");
    if (got == 0) break;
    added.append(block, static_cast<std::size_t>(got));
  }
  file.bytes += added;
  return added;
}

// The same, but a line the game is still writing is waited for: an append that crosses a
// page of the file can be seen half done. While the file does not end with a line end and
// still grows, it is read again a moment later.
std::string readOnward(OpenNameList& file, const std::string& path) {
  constexpr auto moment = std::chrono::milliseconds(1);
  std::string added = readRest(file, path);
  while (!file.bytes.empty() && file.bytes.back() != '\n') {
    std::this_thread::sleep_for(moment);
    const std::string more = readRest(file, path);
    if (more.empty()) break;
    added += more;
  }
  return added;
}

// After the rename: a game that opened the old file just before it still writes its line
// there, a moment later (longer on a busy machine). The old file is read until it has stayed
// the same for a while, so such a line is carried over too; the save waits that long.
std::string readUntilQuiet(OpenNameList& file, const std::string& path) {
  constexpr auto pause = std::chrono::milliseconds(10);
  constexpr int quietPauses = 5;
  std::string added = readOnward(file, path);
  for (int quiet = 0; quiet < quietPauses;) {
    std::this_thread::sleep_for(pause);
    const std::string more = readOnward(file, path);
    quiet = more.empty() ? quiet + 1 : 0;
    added += more;
  }
  return added;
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
  std::string line = console::fileItem(entry.bbsName + nameSeparator + entry.alias);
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
  console::printWrapped("The game has changed the name list and " + edited.bbsName + nameSeparator +
                        edited.alias + " is no longer in it;");
  console::printWrapped("namelist.dat was left as the game wrote it. Press any key.");
  console::waitKey();
  return std::nullopt;
}

}  // namespace

void loadNameList(EditorState& state) {
  state.nameList = readNameList(nameListPath(state));
  state.nameListStale = false;
}

// Lines the game appends meanwhile are kept: those already in the file are carried into the
// new one, and those that reach the old file while the new one is being written are appended
// to the new one once it has the name. A carried line makes the next check reload the list.
void rewriteNameList(EditorState& state) {
  std::string bytes;
  for (const auto& entry : state.nameList.entries) bytes += nameLine(entry);
  const std::string path = nameListPath(state);
  OpenNameList old;
  old.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (old.fd < 0 && errno != ENOENT) console::throwFileError(errno, path, "rewriteNameList");
  if (old.fd >= 0) readOnward(old, path);
  console::replaceFile(path, bytes + bytesToCarry(old.bytes, state.nameList.loadedBytes),
                       "rewriteNameList");
  if (old.fd >= 0) {
    const std::string late = readUntilQuiet(old, path);
    if (!late.empty()) console::appendToFile(path, late, "rewriteNameList");
  }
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
