/*
 * Turns a record of calls, one per line, into operations on numbered nodes of a file tree, and
 * applies such operations to a tree in full or in part. While traceOf reads, two trees grow
 * together: trace.start gains each created node with no entry leading to it, and a private copy
 * has each operation applied so that paths and sizes are those of that moment. Operations hold
 * node indexes, so a replay must begin from a tree with the same node numbering, such as a copy of
 * trace.start. Nodes are never removed, which keeps those indexes valid after an unlink.
 */
#include "trace_model.h"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace crash {

namespace {

constexpr off_t pieceSize = 512;

std::string fromHex(const std::string& text) {
  // Words are split at white space, so an empty value needs a visible mark of its own.
  if (text == "-") return {};
  if (text.size() % 2 != 0) throw std::runtime_error("odd hex in the record: " + text);
  const auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::runtime_error("not hex in the record: " + text);
  };
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2)
    bytes += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
  return bytes;
}

// The path of a node in the tree, "" for the root; none when no entry reaches it.
std::optional<std::string> pathOf(const FileTree& tree, std::size_t node) {
  if (node == 0) return std::string();
  for (const auto& [path, listed] : tree.listing())
    if (listed.node == node) return path;
  return std::nullopt;
}

// A directory that no entry reaches any more gives "?/" and the name, so the operation keeps a
// readable path.
std::string entryPath(const FileTree& tree, std::size_t directory, const std::string& name) {
  const auto parent = pathOf(tree, directory);
  if (!parent) return "?/" + name;
  return parent->empty() ? name : *parent + "/" + name;
}

// Reads one recorded line into `op`, resolving identities to the trace's nodes. False for a
// call on something outside the tree.
class LineReader {
 public:
  LineReader(Trace& trace, std::map<std::string, std::size_t>& nodes)
      : trace_(trace), nodes_(nodes) {}

  bool read(const std::string& line, Op& op) {
    std::istringstream words(line);
    std::string kind;
    words >> op.call >> kind;
    // The stream is local to this call, so the helpers that take words through this pointer work
    // only while read runs.
    words_ = &words;
    if (kind == "create" || kind == "mkdir") return made(op, kind == "mkdir");
    if (kind == "write") {
      op.kind = OpKind::write;
      const bool known = node(op.node);
      op.offset = number<off_t>();
      op.bytes = fromHex(word());
      return known;
    }
    if (kind == "truncate") {
      op.kind = OpKind::truncate;
      const bool known = node(op.node);
      op.size = number<off_t>();
      return known;
    }
    if (kind == "rename" || kind == "link") {
      op.kind = kind == "rename" ? OpKind::rename : OpKind::link;
      // Both entries are read in statements of their own: joined by && in one expression, an
      // unknown source would leave the target's words unread, and node would take the wrong word.
      const bool from = entry(op.directory, op.name);
      const bool to = entry(op.toDirectory, op.toName);
      return node(op.node, from && to);
    }
    if (kind == "unlink") {
      op.kind = OpKind::unlink;
      const bool known = entry(op.directory, op.name);
      return node(op.node, known);
    }
    if (kind == "chmod") {
      op.kind = OpKind::chmod;
      const bool known = node(op.node);
      op.mode = number<unsigned>();
      return known;
    }
    if (kind == "chown") {
      op.kind = OpKind::chown;
      const bool known = node(op.node);
      op.uid = number<unsigned>();
      op.gid = number<unsigned>();
      return known;
    }
    if (kind == "sync" || kind == "datasync") {
      op.kind = kind == "sync" ? OpKind::sync : OpKind::datasync;
      return node(op.node);
    }
    throw std::runtime_error("a record line of no known kind: " + line);
  }

 private:
  std::string word() {
    std::string text;
    if (!(*words_ >> text)) throw std::runtime_error("a record line cut short");
    return text;
  }
  template <typename Number>
  Number number() {
    return static_cast<Number>(std::stoll(word()));
  }
  // Takes its word even when `known` is already false, so the words after it stay in step. The
  // index is left alone when the identity is not found.
  bool node(std::size_t& index, bool known = true) {
    const auto found = nodes_.find(word());
    if (found == nodes_.end()) return false;
    index = found->second;
    return known;
  }
  bool entry(std::size_t& directory, std::string& name) {
    const bool known = node(directory);
    name = fromHex(word());
    // The test of `known` must come first, because an unknown directory leaves the index at its
    // earlier value, which says nothing about this entry.
    return known && trace_.start.nodes[directory].directory;
  }
  bool made(Op& op, bool directory) {
    op.kind = directory ? OpKind::mkdir : OpKind::create;
    const bool known = entry(op.directory, op.name);
    const std::string identity = word();
    op.mode = number<unsigned>();
    op.uid = number<unsigned>();
    op.gid = number<unsigned>();
    // Nothing is registered for a node made in an unknown directory, so later calls on its
    // identity are dropped as well, unless that identity is already in the map.
    if (!known) return false;
    op.node = trace_.start.nodes.size();
    Node made;
    made.directory = directory;
    made.mode = op.mode;
    made.uid = op.uid;
    made.gid = op.gid;
    made.identity = identity;
    trace_.start.nodes.push_back(made);
    // An identity that comes again is pointed at the newest node, so later calls no longer reach
    // the older one.
    nodes_[identity] = op.node;
    return true;
  }

  Trace& trace_;
  std::map<std::string, std::size_t>& nodes_;
  std::istringstream* words_ = nullptr;
};

}  // namespace

Trace traceOf(FileTree start, const std::filesystem::path& record) {
  Trace trace;
  trace.start = std::move(start);
  std::map<std::string, std::size_t> nodes;
  for (std::size_t i = 0; i < trace.start.nodes.size(); ++i)
    nodes[trace.start.nodes[i].identity] = i;
  FileTree run = trace.start;  // the run itself, for paths and sizes
  LineReader reader(trace, nodes);
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    Op op;
    if (!reader.read(line, op)) {
      ++trace.droppedCalls;
      continue;
    }
    // The reader adds new nodes to trace.start alone; the copy needs them at the same indexes
    // before apply uses op.node.
    while (run.nodes.size() < trace.start.nodes.size())
      run.nodes.push_back(trace.start.nodes[run.nodes.size()]);
    const bool entryOp = op.kind == OpKind::create || op.kind == OpKind::mkdir ||
                         op.kind == OpKind::rename || op.kind == OpKind::link ||
                         op.kind == OpKind::unlink;
    // A node that has lost its last name, such as a file written after its unlink, gets "?".
    op.path = entryOp ? entryPath(run, op.directory, op.name) : pathOf(run, op.node).value_or("?");
    if (op.kind == OpKind::rename || op.kind == OpKind::link)
      op.toPath = entryPath(run, op.toDirectory, op.toName);
    // Must be worked out before apply, which grows the file. With 100 bytes in the file, a write
    // at 600 makes a hole and one at 100 does not.
    op.makesHole =
        op.kind == OpKind::write && op.offset > static_cast<off_t>(run.nodes[op.node].bytes.size());
    apply(run, op);
    trace.ops.push_back(std::move(op));
  }
  return trace;
}

std::size_t findCall(const Trace& trace, std::string_view call, std::string_view path,
                     std::size_t from) {
  const auto named = [&](const std::string& text) {
    return path.ends_with('*') ? text.starts_with(path.substr(0, path.size() - 1)) : text == path;
  };
  for (std::size_t i = from; i < trace.ops.size(); ++i)
    if (trace.ops[i].call == call && (named(trace.ops[i].path) || named(trace.ops[i].toPath)))
      return i;
  return trace.ops.size();
}

std::vector<std::pair<off_t, off_t>> piecesOf(const Op& op) {
  std::vector<std::pair<off_t, off_t>> pieces;
  const off_t end = op.offset + static_cast<off_t>(op.bytes.size());
  for (off_t first = op.offset; first < end;) {
    // Pieces end at multiples of 512 in the file, not in the write: 240 bytes at 480 give [480,
    // 512) and [512, 720). A write of no bytes has no pieces.
    const off_t next = std::min(end, (first / pieceSize + 1) * pieceSize);
    pieces.emplace_back(first, next);
    first = next;
  }
  return pieces;
}

namespace {

// A keptPieces that is not empty needs a value for each piece that piecesOf gives, in the same
// order.
void write(FileTree& tree, const Op& op, const std::vector<bool>& keptPieces) {
  std::string& bytes = tree.nodes[op.node].bytes;
  const auto pieces = piecesOf(op);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!keptPieces.empty() && !keptPieces[i]) continue;
    const auto [first, next] = pieces[i];
    const auto at = static_cast<std::size_t>(first);
    const auto length = static_cast<std::size_t>(next - first);
    if (at > bytes.size()) {
      // With a 512-byte file and 1536 bytes written at 512, keeping only the first and third
      // pieces ends the file at 1024: the third starts at 1536, past that end, and is passed over.
      if (!op.makesHole) continue;
      bytes.resize(at, '\0');
    }
    if (at + length > bytes.size()) bytes.resize(at + length);
    // The source position counts from the write's start: the piece at 512 of a write at 480 begins
    // at byte 32 of op.bytes.
    bytes.replace(at, length, op.bytes, static_cast<std::size_t>(first - op.offset), length);
  }
}

// The entry goes only if it still leads to this node. In a partial replay the name may be missing
// or belong to another file, which must stay.
void removeEntry(FileTree& tree, std::size_t directory, const std::string& name, std::size_t node) {
  auto& entries = tree.nodes[directory].entries;
  const auto found = entries.find(name);
  if (found != entries.end() && found->second == node) entries.erase(found);
}

}  // namespace

void apply(FileTree& tree, const Op& op, const std::vector<bool>& keptPieces) {
  Node& node = tree.nodes[op.node];
  switch (op.kind) {
    case OpKind::create:
    case OpKind::mkdir:
    case OpKind::link:
      // Assignment replaces whatever node the name led to before.
      tree.nodes[op.kind == OpKind::link ? op.toDirectory : op.directory]
          .entries[op.kind == OpKind::link ? op.toName : op.name] = op.node;
      break;
    case OpKind::write:
      write(tree, op, keptPieces);
      break;
    case OpKind::truncate:
      node.bytes.resize(static_cast<std::size_t>(op.size), '\0');
      break;
    case OpKind::rename:
      // The old entry goes first; in the other order, a rename onto the same name in the same
      // directory would erase the entry just made.
      removeEntry(tree, op.directory, op.name, op.node);
      tree.nodes[op.toDirectory].entries[op.toName] = op.node;
      break;
    case OpKind::unlink:
      removeEntry(tree, op.directory, op.name, op.node);
      break;
    case OpKind::chmod:
      node.mode = op.mode;
      break;
    case OpKind::chown:
      node.uid = op.uid;
      node.gid = op.gid;
      break;
    // A sync changes nothing in the tree; it matters only by its place among the operations.
    case OpKind::sync:
    case OpKind::datasync:
      break;
  }
}

std::string describe(const Op& op) {
  std::string text = op.call + " " + (op.path.empty() ? "the game directory" : op.path);
  if (!op.toPath.empty()) text += " -> " + op.toPath;
  if (op.kind == OpKind::write)
    text += " (" + std::to_string(op.bytes.size()) + " bytes at " + std::to_string(op.offset) + ")";
  if (op.kind == OpKind::truncate) text += " (to " + std::to_string(op.size) + ")";
  return text;
}

}  // namespace crash
