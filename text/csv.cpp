#include "csv.h"

#include <algorithm>

#include "byte_words.h"

namespace text {

namespace {

bool needsQuotes(char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

bool needsQuotes(std::string_view text) {
  std::size_t from = 0;
  for (; from + wordBytes <= text.size(); from += wordBytes) {
    const std::uint64_t word = wordAt(text.data() + from);
    if (hasByte(word, ',') || hasByte(word, '"') || hasByte(word, '\r') || hasByte(word, '\n'))
      return true;
  }
  return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                     [](char c) { return needsQuotes(c); });
}

}  // namespace

void CsvRowWriter::field(std::string_view text) {
  if (rowStarted_) out_ += ',';
  rowStarted_ = true;
  if (!needsQuotes(text)) {
    out_ += text;
    return;
  }
  out_ += '"';
  for (const char c : text) {
    if (c == '"') out_ += '"';
    out_ += c;
  }
  out_ += '"';
}

void CsvRowWriter::endRow() {
  out_ += "\r\n";
  rowStarted_ = false;
}

void appendCsvRow(std::string& out, std::span<const std::string> fields) {
  CsvRowWriter row(out);
  for (const std::string& field : fields) row.field(field);
  row.endRow();
}

}  // namespace text
