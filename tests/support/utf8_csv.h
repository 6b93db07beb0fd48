// CSV rows of UTF-8 cells as RFC 4180 has them, written independently of the programs' writer:
// the form a sysop's script or spreadsheet gives to import, and the reference for export.
#pragma once

#include <string>
#include <vector>

namespace test_support {

inline std::string csvCell(const std::string& utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string cell = "\"";
  for (const char c : utf8) cell += c == '"' ? std::string("\"\"") : std::string(1, c);
  return cell + "\"";
}

inline void addCsvRow(std::string& out, const std::vector<std::string>& utf8Cells) {
  for (std::size_t i = 0; i < utf8Cells.size(); ++i)
    out += (i == 0 ? "" : ",") + csvCell(utf8Cells[i]);
  out += "\r\n";
}

}  // namespace test_support
