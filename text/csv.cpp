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

// The first characters that make a spreadsheet read a cell as a formula, and the mark itself.
constexpr std::string_view formulaStarts = "=+-@\t\r'";
constexpr char textMark = '\'';

bool needsTextMark(std::string_view text) {
  return !text.empty() && formulaStarts.find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string_view spreadsheetCellText(std::string_view cell) {
  if (cell.size() >= 2 && cell.front() == textMark && needsTextMark(cell.substr(1)))
    cell.remove_prefix(1);
  return cell;
}

void CsvRowWriter::field(std::string_view text) {
  if (rowStarted_) out_ += ',';
  rowStarted_ = true;
  const bool quoted = needsQuotes(text);
  const bool marked = cells_ == CsvCells::spreadsheetSafe && needsTextMark(text);
  if (!quoted && !marked) {
    out_ += text;
    return;
  }
  if (quoted) out_ += '"';
  if (marked) out_ += textMark;
  for (const char c : text) {
    if (quoted && c == '"') out_ += '"';
    out_ += c;
  }
  if (quoted) out_ += '"';
}

void CsvRowWriter::endRow() {
  out_ += "\r\n";
  rowStarted_ = false;
}

void appendCsvRow(std::string& out, std::span<const std::string> fields, CsvCells cells) {
  CsvRowWriter row(out, cells);
  for (const std::string& field : fields) row.field(field);
  row.endRow();
}

}  // namespace text
