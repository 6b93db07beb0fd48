// CSV rows as RFC 4180 has them: fields separated by commas, each row ended by CR LF, and a
// field that holds a comma, a double quote, a CR or an LF put in double quotes, with its own
// double quotes doubled.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace text {

// A row written field by field straight into `out`, for rows whose fields are made one at a
// time.
class CsvRowWriter {
 public:
  explicit CsvRowWriter(std::string& out) : out_(out) {}
  void field(std::string_view text);
  void endRow();  // the next field begins a new row

 private:
  std::string& out_;
  bool rowStarted_ = false;
};

void appendCsvRow(std::string& out, std::span<const std::string> fields);

}  // namespace text
