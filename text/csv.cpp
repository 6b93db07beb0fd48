#include "csv.h"

#include <algorithm>

#include "byte_words.h"
#include "glyph_forms.h"

namespace text {

namespace {

bool needsQuotes(std::string_view cp437) {
  std::size_t from = 0;
  for (; from + wordBytes <= cp437.size(); from += wordBytes) {
    const std::uint64_t word = wordAt(cp437.data() + from);
    if (hasByte(word, ',') || hasByte(word, '"')) return true;
  }
  return std::any_of(cp437.begin() + static_cast<std::ptrdiff_t>(from), cp437.end(),
                     [](char c) { return c == ',' || c == '"'; });
}

// The glyphs' UTF-8 with a double quote doubled: used for every cell, since a cell that holds
// a double quote is quoted.
const ByteForms& cellForms() {
  static const ByteForms forms = [] {
    ByteForms table = glyphForms();
    table['"'] = {{'"', '"'}, 2};
    return table;
  }();
  return forms;
}

bool isPlainWord(std::uint64_t word) {
  return isPrintableAscii(word) && !hasByte(word, '"');
}

// The first characters that make a spreadsheet read a cell as a formula, and the mark itself.
constexpr std::string_view formulaStarts = "=+-@'";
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

void CsvRow::cell(std::string_view cp437) {
  if (started_) *at_++ = ',';
  started_ = true;
  const bool quoted = needsQuotes(cp437);
  if (quoted) *at_++ = '"';
  if (cells_ == CsvCells::spreadsheetSafe && needsTextMark(cp437)) *at_++ = textMark;
  at_ = putForms(at_, cp437, cellForms(), isPlainWord);
  if (quoted) *at_++ = '"';
}

char* CsvRow::end() {
  *at_++ = '\r';
  *at_++ = '\n';
  started_ = false;
  return at_;
}

void appendCsvRow(std::string& out, std::span<const std::string> cells, CsvCells form) {
  std::size_t room = csvRowEndRoom;
  for (const std::string& cell : cells) room += csvCellRoom(cell.size());
  const std::size_t start = out.size();
  out.resize(start + room);
  CsvRow row(out.data() + start, form);
  for (const std::string& cell : cells) row.cell(cell);
  out.resize(static_cast<std::size_t>(row.end() - out.data()));
}

}  // namespace text
