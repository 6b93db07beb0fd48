// CSV rows of CP437 texts as RFC 4180 has them: cells separated by commas, each row ended by
// CR LF, every text written as the UTF-8 of its glyphs (utf8.h), and a cell that holds a comma
// or a double quote put in double quotes, with its own double quotes doubled. A CR or an LF of
// the text is a glyph (U+266A, U+25D9), never a line end, so it needs no quotes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace text {

// How the cells are written: exactly, or kept from being taken for a formula when a spreadsheet
// opens the file (the advice against "CSV injection"): a cell that begins with =, +, - or @ gets
// a ' in front, which a spreadsheet shows as text. A cell that begins with ' gets one too, so
// that spreadsheetCellText gives every cell back as it was. A tab or a CR of a text is written
// as its glyph, so no cell begins with one.
enum class CsvCells { exact, spreadsheetSafe };

// The most bytes that a cell of a text of `bytes` bytes takes: its quotes, the mark against a
// formula, the longest form of every byte (glyph_forms.h), and the comma before it.
constexpr std::size_t csvCellRoom(std::size_t bytes) {
  return 4 * bytes + 4;
}
inline constexpr std::size_t csvRowEndRoom = 2;

// A row written cell by cell at a cursor that has the room for it: csvCellRoom of each cell and
// csvRowEndRoom.
class CsvRow {
 public:
  explicit CsvRow(char* at, CsvCells cells = CsvCells::exact) : at_(at), cells_(cells) {}
  void cell(std::string_view cp437);  // the one place where a cell's text is written
  char* end();                        // ends the row; gives where the next one begins

 private:
  char* at_;
  CsvCells cells_;
  bool started_ = false;
};

// A cell of a spreadsheet-safe row as it was before it was written: without the ' in front.
std::string_view spreadsheetCellText(std::string_view cell);

void appendCsvRow(std::string& out, std::span<const std::string> cells,
                  CsvCells form = CsvCells::exact);

}  // namespace text
