// Files and directories as values, for the power-loss proofs: a directory read whole from the
// disk, changed by replayed calls in memory, compared, and laid out on the disk again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace crash {

// A file or a directory. Several entries may name one file (hard links).
struct Node {
  bool directory = false;
  std::string bytes;                           // a file's content
  std::map<std::string, std::size_t> entries;  // a directory's: name -> node
  unsigned mode = 0;                           // permission bits, set-group-ID included
  unsigned uid = 0;
  unsigned gid = 0;
  std::string identity;  // "DEVICE:INODE" of the real file the recorded calls name it by
};

// What a path holds, as comparisons see it.
struct Listed {
  bool directory = false;
  std::string bytes;
  unsigned mode = 0;
  unsigned uid = 0;
  unsigned gid = 0;
  std::size_t node = 0;
  bool operator==(const Listed& other) const {
    return directory == other.directory && bytes == other.bytes && mode == other.mode &&
           uid == other.uid && gid == other.gid;
  }
};

// Every path under the root ("namelist.dat", "backups/2001-01-01T00-00-00/players.dat"); the
// root itself is not listed.
using Listing = std::map<std::string, Listed>;

struct FileTree {
  std::vector<Node> nodes;  // nodes[0] is the root

  // The directory as it is on the disk, wholly (regular files and directories).
  static FileTree read(const std::filesystem::path& directory);
  Listing listing() const;
  // The node at `path` (as listing() names it, "" for the root), or none.
  const Node* find(const std::string& path) const;
};

// The tree written out at `directory` (made, or emptied first): every file with its bytes,
// mode and owner, every second name a hard link. Gives each node's identity on the disk now
// ("DEVICE:INODE"), by node.
std::map<std::size_t, std::string> layOut(const FileTree& tree,
                                          const std::filesystem::path& directory);

// One text for a listing, for telling states apart: paths, kinds, bytes, modes, owners, and
// which real file each file of the tree is.
std::string fingerprint(const FileTree& tree);

}  // namespace crash
