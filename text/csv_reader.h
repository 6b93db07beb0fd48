// CSV read back as RFC 4180 has it and as CsvRow writes it (in UTF-8): fields separated by commas,
// rows ended by CR LF (or a line feed alone, as some editors save), a field in double quotes
// holding commas, line ends and doubled double quotes. Anything else is refused with its reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // Reads the next row into `fields`. False at the end of the text, and for a row that breaks
  // the rules: error() then says why, and the reader reads nothing more.
  bool next(std::vector<std::string>& fields);
  long row() const { return row_; }  // the row last read or refused, from 1
  const std::string& error() const { return error_; }

 private:
  bool refuse(std::string reason);
  bool readQuoted(std::string& field);
  bool readBare(std::string& field);
  bool readSeparator(bool& rowEnds);

  std::string_view text_;
  std::size_t at_ = 0;
  long row_ = 0;
  std::string error_;
};

}  // namespace text
