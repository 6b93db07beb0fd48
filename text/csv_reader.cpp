/*
 * Splits CSV text into rows with a single cursor, at_, that only moves forward. For each field,
 * next looks at the first character to choose the quoted or the bare reader, then readSeparator
 * steps over what follows and tells whether the row is over. A failure in any of them goes through
 * refuse and ends the reading.
 */
#include "csv_reader.h"

#include <algorithm>
#include <utility>

namespace text {

bool CsvReader::refuse(std::string reason) {
  error_ = std::move(reason);
  // With the cursor at the end, every later call of next returns false at its first check.
  at_ = text_.size();
  return false;
}

// From the opening double quote to the closing one, a doubled quote standing for one.
bool CsvReader::readQuoted(std::string& field) {
  ++at_;
  for (;;) {
    const std::size_t close = text_.find('"', at_);
    if (close == std::string_view::npos) return refuse("a double quote is never closed");
    field.append(text_.substr(at_, close - at_));
    at_ = close + 1;
    // A second quote right after this one is data: "a""b" is read as a, a quote, then b.
    if (at_ >= text_.size() || text_[at_] != '"') return true;
    field += '"';
    ++at_;
  }
}

bool CsvReader::readBare(std::string& field) {
  const std::size_t end = std::min(text_.find_first_of(",\r\n", at_), text_.size());
  const std::string_view bare = text_.substr(at_, end - at_);
  if (bare.find('"') != std::string_view::npos)
    return refuse("a double quote inside a field that does not begin with one");
  field.append(bare);
  at_ = end;
  return true;
}

// After a field: a comma, a row's end, or the end of the text.
bool CsvReader::readSeparator(bool& rowEnds) {
  rowEnds = true;
  if (at_ >= text_.size()) return true;
  const char c = text_[at_];
  if (c == ',') {
    rowEnds = false;
    ++at_;
  } else if (c == '\n') {
    ++at_;
  } else if (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
    at_ += 2;
  } else if (c == '\r') {
    return refuse("a carriage return without its line feed");
  } else {
    return refuse("text after a closing double quote");
  }
  return true;
}

bool CsvReader::next(std::vector<std::string>& fields) {
  fields.clear();
  if (at_ >= text_.size()) return false;
  ++row_;
  for (bool rowEnds = false; !rowEnds;) {
    std::string& field = fields.emplace_back();
    // After a last comma the cursor may be at the end; the bare reader then adds an empty field,
    // so "a," has two.
    const bool quoted = at_ < text_.size() && text_[at_] == '"';
    const bool read = quoted ? readQuoted(field) : readBare(field);
    if (!read || !readSeparator(rowEnds)) return false;
  }
  return true;
}

}  // namespace text
