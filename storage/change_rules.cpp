#include "change_rules.h"

#include <algorithm>

namespace storage {

namespace {

bool startsWith(std::string_view text, std::string_view start) {
  return text.starts_with(start);
}

// `now` with the part it holds past `from` kept after `to`.
std::string keepingTail(const std::string& to, std::string_view now, std::size_t from) {
  return to + std::string(now.substr(from));
}

bool atLineStart(std::string_view text, std::size_t position) {
  return position == 0 || text[position - 1] == '\n';
}

}  // namespace

// A replacement is whole or not there at all; an in-place write cuts the file to nothing and
// writes the new content, so while it runs the file holds the start of `after`.
std::optional<std::string> finishedContent(const JournalEntry& entry, const std::string& now,
                                           bool replaced) {
  const std::string& before = entry.change.before;
  const std::string& after = entry.change.after;
  if (now == after) return now;
  if (replaced || entry.state == ChangeState::done)
    return startsWith(now, after) ? std::optional(now) : std::nullopt;
  // A file whose in-place write went through (no state says so: the next run reads it from
  // the bytes) may hold the new content and lines the game appended since; that comes first,
  // where the new content starts with the old.
  if (entry.state == ChangeState::writingInPlace) {
    if (startsWith(after, now)) return after;
    if (startsWith(now, after)) return now;
    if (startsWith(now, before)) return keepingTail(after, now, before.size());
    return std::nullopt;
  }
  if (entry.state == ChangeState::untouched && startsWith(now, before))
    return keepingTail(after, now, before.size());
  return std::nullopt;
}

std::optional<std::string> undoneContent(const JournalEntry& entry, const std::string& now,
                                         bool replaced) {
  const std::string& before = entry.change.before;
  const std::string& after = entry.change.after;
  if (now == before) return now;
  switch (entry.state) {
    case ChangeState::undone:
      return now;
    case ChangeState::undoing:
      if (startsWith(before, now)) return before;
      if (startsWith(now, before)) return now;
      break;
    case ChangeState::writingInPlace:
      if (startsWith(after, now)) return before;
      if (startsWith(now, after)) return keepingTail(before, now, after.size());
      if (startsWith(now, before)) return now;
      break;
    case ChangeState::untouched:
      if (!replaced) return now;
      break;
    case ChangeState::done:
      break;
  }
  if (startsWith(now, after)) return keepingTail(before, now, after.size());
  return std::nullopt;
}

// A write cut short leaves a start of the new bytes; a power cut can tear it at any sector,
// leaving new bytes before or after old ones. Either way every byte is the old or the new one
// at its place (past the old end, only new bytes or none).
RegionState regionState(const FileChange& change, std::string_view now) {
  if (now == change.after) return RegionState::after;
  if (now == change.before) return RegionState::before;
  const std::string_view after = change.after;
  const std::string_view before = change.before;
  if (now.size() > after.size()) return RegionState::changedElsewise;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (now[i] != after[i] && (i >= before.size() || now[i] != before[i]))
      return RegionState::changedElsewise;
  return RegionState::partlyWritten;
}

AppendedLine findAppendedLine(const FileChange& change, std::string_view now) {
  AppendedLine found;
  const std::string_view line = change.after;
  if (line.empty()) return found;
  const auto from = std::min(static_cast<std::size_t>(change.offset), now.size());
  for (std::size_t at = now.find(line, from); at != std::string_view::npos;
       at = now.find(line, at + 1)) {
    if (atLineStart(now, at)) {
      found.position = at;
      return found;
    }
  }
  for (std::size_t length = std::min(line.size() - 1, now.size() - from); length > 0; --length) {
    const std::size_t at = now.size() - length;
    if (atLineStart(now, at) && line.starts_with(now.substr(at))) {
      found.partLength = length;
      break;
    }
  }
  return found;
}

}  // namespace storage
