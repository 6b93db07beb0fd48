/*
 * Writes a generation's manifest as lines of text and reads it back strictly. parseManifest splits
 * the bytes into lines, checks the three fixed ones by position and hands the rest to filesOf; a
 * failure at any step gives nothing, never a partial manifest. The key constants serve both
 * directions, so writer and reader stay in step.
 */
#include "generation_manifest.h"

#include <algorithm>
#include <span>

namespace storage {

namespace {

constexpr std::string_view header = "ordwick-generation 1";
constexpr std::string_view programKey = "program ";
constexpr std::string_view kindKey = "kind ";
constexpr std::string_view fileKey = "file ";

// The word "unknown" is refused like a word not in the table, so no manifest can claim that kind.
std::optional<GenerationKind> kindNamed(std::string_view name) {
  for (const KindName& entry : kindNames)
    if (entry.name == name && entry.kind != GenerationKind::unknown) return entry.kind;
  return std::nullopt;
}

// The lines of `bytes`, each ended by a line feed; nothing when the last is not.
std::optional<std::vector<std::string_view>> linesOf(std::string_view bytes) {
  // With a line feed certain at the end, each find below succeeds and `end + 1` cannot wrap. The
  // views point into `bytes`, which must outlive them.
  if (bytes.empty() || bytes.back() != '\n') return std::nullopt;
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The value after `key` on the line, or nothing when the line does not start with it.
std::optional<std::string_view> valueAfter(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  return line.substr(key.size());
}

// The file lines: each names one of the program's files, after the one before it in the list.
std::optional<std::vector<std::string>> filesOf(std::span<const std::string_view> lines,
                                                const ProgramFiles& program) {
  std::vector<std::string> files;
  auto next = program.files.begin();
  for (const std::string_view line : lines) {
    const auto file = valueAfter(line, fileKey);
    if (!file) return std::nullopt;
    // The search starts after the last match, so order and uniqueness need no further check: for a
    // list a, b, c, the lines a, c pass, but c, a and a, a fail.
    next = std::find(next, program.files.end(), *file);
    if (next == program.files.end()) return std::nullopt;
    files.emplace_back(*next++);
  }
  return files;
}

}  // namespace

std::string_view kindName(GenerationKind kind) {
  for (const KindName& entry : kindNames)
    if (entry.kind == kind) return entry.name;
  return kindNames.front().name;
}

std::string manifestName(const ProgramFiles& program) {
  return "." + std::string(program.program) + "-manifest";
}

// Writes the files in the order given; parseManifest refuses the result unless that is the
// program's order and the kind is not unknown.
std::string manifestBytes(const ProgramFiles& program, const Manifest& manifest) {
  std::string bytes(header);
  bytes += '\n';
  bytes += programKey;
  bytes += program.program;
  bytes += '\n';
  bytes += kindKey;
  bytes += kindName(manifest.kind);
  bytes += '\n';
  for (const std::string& file : manifest.files) {
    bytes += fileKey;
    bytes += file;
    bytes += '\n';
  }
  return bytes;
}

std::optional<Manifest> parseManifest(std::string_view bytes, const ProgramFiles& program) {
  if (bytes.size() > maxManifestSize) return std::nullopt;
  const auto lines = linesOf(bytes);
  // The count is checked before the lines are indexed. A line without the program key yields
  // nothing, which also compares unequal to the name.
  if (!lines || lines->size() < 3 || (*lines)[0] != header ||
      valueAfter((*lines)[1], programKey) != program.program)
    return std::nullopt;
  const auto kindText = valueAfter((*lines)[2], kindKey);
  const auto kind = kindText ? kindNamed(*kindText) : std::nullopt;
  if (!kind) return std::nullopt;
  auto files = filesOf(std::span(*lines).subspan(3), program);
  if (!files) return std::nullopt;
  return Manifest{*kind, std::move(*files)};
}

}  // namespace storage
