/*
 * Captures a directory tree as a graph of numbered nodes, and can list it, look up a path in it,
 * write it back to disk or reduce it to a string. Node 0 is the root, and a directory's entries
 * map names to node indexes, so two hard links are two names with one index. Reading, listing and
 * layout each recurse from node 0 through those entries. System call failures checked here surface
 * as std::system_error.
 */
#include "file_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace crash {

namespace fs = std::filesystem;

namespace {

// An inode number is unique only within its file system, so the device number is part of the key.
std::string identityOf(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

struct stat statusOf(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0)
    throw std::system_error(errno, std::generic_category(), "lstat " + path.string());
  return info;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

Node nodeOf(const struct stat& info) {
  Node node;
  node.directory = S_ISDIR(info.st_mode);
  // Drops the file type bits and keeps permissions plus setuid, setgid and sticky: 0100644 becomes
  // 0644.
  node.mode = info.st_mode & 07777;
  node.uid = info.st_uid;
  node.gid = info.st_gid;
  node.identity = identityOf(info);
  return node;
}

// Reads the directory at `path` into node `index`, sharing nodes between hard links.
void readInto(FileTree& tree, std::size_t index, const fs::path& path,
              std::map<std::string, std::size_t>& byIdentity) {
  for (const auto& entry : fs::directory_iterator(path)) {
    const struct stat info = statusOf(entry.path());
    // statusOf uses lstat, so a symbolic link is seen as itself and left out here, along with
    // sockets, pipes and devices.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) continue;
    const std::string identity = identityOf(info);
    auto known = byIdentity.find(identity);
    std::size_t child = 0;
    if (known != byIdentity.end()) {
      child = known->second;
    } else {
      // The size before push_back is the new node's index. With hard links a and b under an
      // otherwise empty root, the first one met becomes node 1 and the second reuses 1 without
      // reading the content again.
      child = tree.nodes.size();
      tree.nodes.push_back(nodeOf(info));
      byIdentity[identity] = child;
      if (S_ISDIR(info.st_mode))
        readInto(tree, child, entry.path(), byIdentity);
      else
        tree.nodes[child].bytes = contentOf(entry.path());
    }
    tree.nodes[index].entries[entry.path().filename().string()] = child;
  }
}

void listInto(const FileTree& tree, std::size_t index, const std::string& prefix, int depth,
              Listing& listing) {
  // Anything deeper is left out of the listing without an error.
  if (depth > 64) return;  // no directory holds itself, but a broken state must not loop
  for (const auto& [name, child] : tree.nodes[index].entries) {
    const Node& node = tree.nodes[child];
    const std::string path = prefix + name;
    listing[path] = {node.directory, node.bytes, node.mode, node.uid, node.gid, child};
    if (node.directory) listInto(tree, child, path + "/", depth + 1, listing);
  }
}

void check(int result, const std::string& what) {
  if (result != 0) throw std::system_error(errno, std::generic_category(), what);
}

void setOwnerAndMode(const fs::path& path, const Node& node) {
  // Ownership goes first because chown may clear the setuid and setgid bits, which chmod then
  // restores.
  check(lchown(path.c_str(), node.uid, node.gid), "chown " + path.string());
  check(chmod(path.c_str(), node.mode), "chmod " + path.string());
}

void layOutInto(const FileTree& tree, std::size_t index, const fs::path& path,
                std::map<std::size_t, fs::path>& laidOut) {
  for (const auto& [name, child] : tree.nodes[index].entries) {
    const Node& node = tree.nodes[child];
    const fs::path target = path / name;
    if (const auto found = laidOut.find(child); found != laidOut.end()) {
      // A later name for a file becomes a hard link to its first path, which already has its
      // content, owner and mode. A directory met again is skipped, which also ends any cycle.
      if (!node.directory) check(link(found->second.c_str(), target.c_str()), "link " + name);
      continue;
    }
    laidOut[child] = target;
    if (node.directory) {
      // Starts writable for the owner so the children can be created. The recorded mode, possibly
      // read-only, is applied after the recursion.
      check(mkdir(target.c_str(), 0700), "mkdir " + target.string());
      layOutInto(tree, child, target, laidOut);
    } else {
      std::ofstream(target, std::ios::binary) << node.bytes;
    }
    setOwnerAndMode(target, node);
  }
}

}  // namespace

FileTree FileTree::read(const fs::path& directory) {
  FileTree tree;
  tree.nodes.push_back(nodeOf(statusOf(directory)));
  std::map<std::string, std::size_t> byIdentity{{tree.nodes[0].identity, 0}};
  readInto(tree, 0, directory, byIdentity);
  return tree;
}

Listing FileTree::listing() const {
  Listing listing;
  listInto(*this, 0, "", 0, listing);
  return listing;
}

const Node* FileTree::find(const std::string& path) const {
  std::size_t index = 0;
  // For "a/b" the first pass takes "a" and moves start to 2, and the second finds no slash, takes
  // "b" and stops. An empty path yields the root, and a trailing slash is accepted.
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash - start);
    const auto& entries = nodes[index].entries;
    const auto found = entries.find(name);
    if (found == entries.end()) return nullptr;
    index = found->second;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return &nodes[index];
}

std::map<std::size_t, std::string> layOut(const FileTree& tree, const fs::path& directory) {
  std::error_code ignored;
  // A leftover directory is not missed, since mkdir then fails. The parent must already exist.
  fs::remove_all(directory, ignored);
  check(mkdir(directory.c_str(), 0700), "mkdir " + directory.string());
  std::map<std::size_t, fs::path> laidOut{{0, directory}};
  layOutInto(tree, 0, directory, laidOut);
  setOwnerAndMode(directory, tree.nodes[0]);
  std::map<std::size_t, std::string> identities;
  // Maps each node index to its new device and inode, which lets a caller match files on disk to
  // nodes of the tree.
  for (const auto& [node, path] : laidOut) identities[node] = identityOf(statusOf(path));
  return identities;
}

std::string fingerprint(const FileTree& tree) {
  std::string text;
  for (const auto& [path, listed] : tree.listing()) {
    // Modes print in decimal, so 0644 shows as 420. The byte count precedes the raw content to
    // mark where it ends, even if it contains newlines.
    text += path + (listed.directory ? "/ " : " ") + std::to_string(listed.mode) + " " +
            std::to_string(listed.uid) + ":" + std::to_string(listed.gid) + " " +
            tree.nodes[listed.node].identity + " " + std::to_string(listed.bytes.size()) + "\n";
    text += listed.bytes;
  }
  return text;
}

}  // namespace crash
