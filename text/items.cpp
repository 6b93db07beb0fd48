#include "items.h"

#include "file_errors.h"

namespace text {

namespace {

constexpr char endOfFileMark = '\x1A';

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// An unquoted item loses its trailing spaces only: a tab at its end is part of it, in a file as
// in the game.
std::string_view withoutTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A typed line's text item as far as the rules cut it, and what follows a closing quote.
struct CutText {
  std::string_view item;
  bool quoted = false;
  std::string_view rest = {};
};

CutText cutText(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  if (line.empty() || line.front() != '"') return {withoutTrailingSpaces(line)};
  line.remove_prefix(1);
  const std::size_t close = line.find('"');
  if (close == std::string_view::npos) return {line, true};
  return {line.substr(0, close), true, line.substr(close + 1)};
}

void skipSpaces(TextFile& file) {
  while (!atEndOfFile(file) && file.bytes[file.position] == ' ') ++file.position;
}

bool at(const TextFile& file, char c) {
  return !atEndOfFile(file) && file.bytes[file.position] == c;
}

// One comma, or a carriage return with the line feed right after it.
void consumeSeparator(TextFile& file) {
  if (at(file, ',')) {
    ++file.position;
  } else if (at(file, '\r')) {
    ++file.position;
    if (at(file, '\n')) ++file.position;
  }
}

// A quoted item: everything up to the next double quote, line ends included; then spaces and
// one separator. Anything else after the quote is left for the next item.
std::string readQuoted(TextFile& file) {
  ++file.position;
  const std::size_t close = file.bytes.find('"', file.position);
  const std::size_t end = close == std::string::npos ? file.bytes.size() : close;
  std::string item = file.bytes.substr(file.position, end - file.position);
  file.position = close == std::string::npos ? end : close + 1;
  skipSpaces(file);
  consumeSeparator(file);
  return item;
}

// The raw text of an unquoted item up to a comma, a carriage return, the end of the file or
// (for a number) a space; line feeds on the way are dropped.
std::string readUnquoted(TextFile& file, bool endsAtSpace) {
  std::string raw;
  for (; !atEndOfFile(file); ++file.position) {
    const char c = file.bytes[file.position];
    if (c == ',' || c == '\r' || (endsAtSpace && c == ' ')) break;
    if (c != '\n') raw += c;
  }
  skipSpaces(file);
  consumeSeparator(file);
  return raw;
}

void requireMoreInput(const TextFile& file, const char* where) {
  if (atEndOfFile(file))
    throw base::FatalError("Input past end of file", base::locationOf(where, file.path), file.path);
}

}  // namespace

std::optional<std::string> cutTextItem(std::string_view line) {
  const CutText cut = cutText(line);
  // Only blanks may follow a closing quote; outside quotes a comma would end the item early.
  const bool accepted = cut.quoted ? withoutTrailingBlanks(cut.rest).empty()
                                   : cut.item.find(',') == std::string_view::npos;
  if (!accepted) return std::nullopt;
  return std::string(cut.item);
}

ParsedNumber cutNumberItem(std::string_view line) {
  return parseNumber(line);
}

std::string fileItem(std::string_view text) {
  if (text.find(',') == std::string_view::npos || text.find('"') != std::string_view::npos)
    return std::string(text);
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

TextFile textFileOf(std::string path, std::string bytes) {
  TextFile file{std::move(path), std::move(bytes)};
  // The old end-of-file mark: nothing after it is part of the file.
  const std::size_t mark = file.bytes.find(endOfFileMark);
  if (mark != std::string::npos) file.bytes.resize(mark);
  return file;
}

bool atEndOfFile(const TextFile& file) {
  return file.position >= file.bytes.size();
}

std::string readTextItem(TextFile& file) {
  requireMoreInput(file, "readTextItem");
  skipSpaces(file);
  if (at(file, '"')) return readQuoted(file);
  // The raw item loses its trailing spaces before it is cut as a typed line is, so that one
  // that turns out quoted there (after a tab or a dropped line feed) loses them too.
  const std::string raw = readUnquoted(file, false);
  return std::string(cutText(withoutTrailingSpaces(raw)).item);
}

float readNumberItem(TextFile& file) {
  return readCheckedNumberItem(file).value;
}

NumberItem readCheckedNumberItem(TextFile& file) {
  requireMoreInput(file, "readNumberItem");
  skipSpaces(file);
  const std::string raw = at(file, '"') ? readQuoted(file) : readUnquoted(file, true);
  const ParsedNumber number = parseNumber(raw);
  if (number.status == NumberStatus::overflow)
    throw base::FatalError("Overflow", base::locationOf("readNumberItem", file.path), file.path);
  if (number.status == NumberStatus::notANumber) return {numericValue(raw), false};
  return {number.value, true};
}

}  // namespace text
