// CSV read back: what the writer writes comes back field for field, and every way of breaking
// RFC 4180 is refused at its row, with its reason.
#include "csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv.h"
#include "utf8.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every row the reader gives, and the refusal it stopped on with its row ("" when none).
struct Read {
  Rows rows;
  std::string error;
  long errorRow = 0;
};

Read readAll(std::string_view text) {
  text::CsvReader reader(text);
  Read read;
  for (std::vector<std::string> fields; reader.next(fields);) read.rows.push_back(fields);
  read.error = reader.error();
  if (!read.error.empty()) read.errorRow = reader.row();
  return read;
}

TEST(CsvReaderTest, RowsAndTheirRefusals) {
  struct Case {
    std::string text;
    Rows rows;
    std::string error = {};  // a part of the reason, at row rows.size() + 1
  };
  const Case cases[] = {
      {"", {}},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},  // the last row without its line end
      {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},  // line feeds alone, as some editors save
      {",\r\n\r\n", {{"", ""}, {""}}},           // empty fields, and an empty row
      {"\"a,b\",\"say \"\"hi\"\"\"\r\n", {{"a,b", "say \"hi\""}}},
      {"\"two\r\nlines\",x\r\n", {{"two\r\nlines", "x"}}},
      {"\"\",\"\"\"\"\r\n", {{"", "\""}}},
      {" spaced , kept \r\n", {{" spaced ", " kept "}}},
      {"a\r\n\"open", {{"a"}}, "never closed"},
      {"a\"b\r\n", {}, "does not begin with one"},
      {"\"a\"b\r\n", {}, "after a closing double quote"},
      {"a\rb\r\n", {}, "carriage return without its line feed"},
      {"ok\r\n\"a\" ,b\r\n", {{"ok"}}, "after a closing double quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const Read read = readAll(c.text);
    EXPECT_EQ(read.rows, c.rows);
    if (c.error.empty()) {
      EXPECT_EQ(read.error, "");
    } else {
      EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
      EXPECT_EQ(read.errorRow, static_cast<long>(c.rows.size()) + 1);
    }
  }
}

TEST(CsvReaderTest, WhatTheWriterWritesReadsBack) {
  const std::vector<std::string> fields{"plain", "a,b", "\"", "two\r\nlines", "", " x ", "\r"};
  std::string text;
  text::appendCsvRow(text, fields);
  text::appendCsvRow(text, std::vector<std::string>{""});
  std::vector<std::string> glyphs;
  for (const std::string& field : fields) glyphs.push_back(text::utf8FromCp437(field));
  EXPECT_EQ(readAll(text).rows, (Rows{glyphs, {""}}));
}

// A spreadsheet-safe cell is written with a ' in front where a spreadsheet would see a formula,
// and comes back as it was; exact cells are never touched. A tab or a CR is written as its glyph,
// which no spreadsheet takes for a formula.
TEST(CsvReaderTest, SpreadsheetSafeCellsComeBackAsTheyWere) {
  struct Case {
    std::string cell;
    std::string written;  // as a spreadsheet-safe row writes it, in UTF-8
  };
  const Case cases[] = {
      {"=1+2", "'=1+2"},     {"+1", "'+1"},    {"-1", "'-1"}, {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "\u25CBx"},    {"\r", "\u266A"}, {"'", "''"},   {"'quoted", "''quoted"},
      {"=a,b", "\"'=a,b\""}, {"a=b", "a=b"},   {"", ""},      {"Goblin", "Goblin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cell));
    const std::vector<std::string> row{c.cell};
    std::string safe;
    text::appendCsvRow(safe, row, text::CsvCells::spreadsheetSafe);
    EXPECT_EQ(safe, c.written + "\r\n");
    const Read read = readAll(safe);
    ASSERT_EQ(read.rows.size(), 1u);
    const std::string glyphs = text::utf8FromCp437(c.cell);
    EXPECT_EQ(text::spreadsheetCellText(read.rows[0][0]), glyphs);
    std::string exact;
    text::appendCsvRow(exact, row);
    EXPECT_EQ(readAll(exact).rows[0][0], glyphs);
  }
}

}  // namespace
