// A recorded run (call_recorder.h) as changes to a file tree: each call that the shim recorded
// on a file or directory of the tree becomes one operation on the tree's nodes, which can be
// replayed whole, in part, or not at all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_tree.h"

namespace crash {

enum class OpKind {
  create,
  mkdir,
  write,
  truncate,
  rename,
  link,
  unlink,
  chmod,
  chown,
  sync,
  datasync
};

struct Op {
  OpKind kind = OpKind::sync;
  std::string call;           // as the program made it: "openat", "pwrite", "renameat2" ...
  std::size_t node = 0;       // the file or directory made, changed, moved, removed or synced
  std::size_t directory = 0;  // the entry made or removed; a rename's or link's source
  std::string name;
  std::size_t toDirectory = 0;  // a rename's or link's new entry
  std::string toName;
  off_t offset = 0;  // write
  std::string bytes;
  off_t size = 0;     // truncate
  unsigned mode = 0;  // create, mkdir, chmod
  unsigned uid = 0;   // create, mkdir, chown
  unsigned gid = 0;
  bool makesHole = false;  // a write that began past the file's end in the run itself
  // The paths it names, relative to the tree's root, as they were when it ran ("" for the root).
  std::string path;
  std::string toPath;
};

struct Trace {
  FileTree start;  // the files before the first call, and (unreachable) every node a call made
  std::vector<Op> ops;
  std::size_t droppedCalls = 0;  // recorded calls on files outside the tree
};

// The calls of the record file on files of the tree `start` (read just before the run).
Trace traceOf(FileTree start, const std::filesystem::path& record);

// The first call from `from` on that the program made as `call` on `path` (a rename's or a
// link's new name counts; a path ending in '*' stands for every path that starts with the rest);
// ops.size() for none.
std::size_t findCall(const Trace& trace, std::string_view call, std::string_view path,
                     std::size_t from = 0);

// The write's 512-byte pieces, by their offsets in the file: [first, second).
std::vector<std::pair<off_t, off_t>> piecesOf(const Op& op);

// Makes the change in `tree`. `keptPieces`, for a write, says which of its pieces last (all,
// when empty); past the file's end a write grows the file only by pieces kept one after
// another from the end (a file never shows bytes it was not given), but for a hole the run
// itself made.
void apply(FileTree& tree, const Op& op, const std::vector<bool>& keptPieces = {});

// "pwrite players.dat (240 bytes at 480)", for messages.
std::string describe(const Op& op);

}  // namespace crash
