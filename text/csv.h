// CSV rows as RFC 4180 has them: fields separated by commas, each row ended by CR LF, and a
// field that holds a comma, a double quote, a CR or an LF put in double quotes, with its own
// double quotes doubled.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace text {

// How the cells are written: exactly, or kept from being taken for a formula when a spreadsheet
// opens the file (the advice against "CSV injection"): a cell that begins with =, +, -, @, a tab
// or a CR gets a ' in front, which a spreadsheet shows as text. A cell that begins with ' gets
// one too, so that spreadsheetCellText gives every cell back as it was.
enum class CsvCells { exact, spreadsheetSafe };

// A row written field by field straight into `out`, for rows whose fields are made one at a
// time.
class CsvRowWriter {
 public:
  explicit CsvRowWriter(std::string& out, CsvCells cells = CsvCells::exact)
      : out_(out), cells_(cells) {}
  void field(std::string_view text);
  void endRow();  // the next field begins a new row

 private:
  std::string& out_;
  CsvCells cells_;
  bool rowStarted_ = false;
};

// A cell of a spreadsheet-safe row as it was before it was written: without the ' in front.
std::string_view spreadsheetCellText(std::string_view cell);

void appendCsvRow(std::string& out, std::span<const std::string> fields,
                  CsvCells cells = CsvCells::exact);

}  // namespace text
