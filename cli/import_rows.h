// The rows of an import: what export wrote, given back as CSV with its header row or as JSON
// lines, read into the export's columns. The input is hostile: every row's shape is checked,
// and a row of the wrong shape is refused with its number and the reason.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "csv_reader.h"

namespace cli {

// How export writes a column's value in a JSON line.
enum class JsonKind { integer, boolean, text, textOrNull };

struct ImportColumn {
  std::string_view name;
  JsonKind kind = JsonKind::text;
  std::string_view object = {};  // the JSON object it is a member of; empty: the line's own
};

struct ImportRow {
  long number = 0;  // in the input: CSV's header is row 1, a JSON line is the row of its number
  // In the columns' order, in UTF-8: JSON integers and booleans as CSV writes them, null as "".
  std::vector<std::string> values;
  std::string refusal;  // why the row's shape is wrong (its values are then none)
};

class ImportRows {
 public:
  // The form is the choice's: --json, else CSV, with --spreadsheet cells (text::CsvCells). A
  // byte-order mark in front, which some spreadsheets write, is passed over.
  ImportRows(std::string_view input, const CommandLineChoice& choice,
             std::span<const ImportColumn> columns);

  // The next row; nothing at the end, and after a row past which the input cannot be read (a
  // CSV header that is not export's, a quote never closed).
  std::optional<ImportRow> next();

 private:
  std::optional<ImportRow> nextCsv();
  std::optional<ImportRow> nextJson();

  std::string_view input_;
  bool json_;
  bool spreadsheet_;
  std::span<const ImportColumn> columns_;
  text::CsvReader csv_;
  std::vector<std::string> fields_;
  long lineNumber_ = 0;
  bool ended_ = false;
};

}  // namespace cli
