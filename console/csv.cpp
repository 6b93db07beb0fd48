/*
 * Appends CSV rows to the caller's string, quoting only the fields that need it.
 */
#include "csv.h"

#include <algorithm>

namespace console {

namespace {

bool needsQuotes(char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

void appendCsvField(std::string& out, const std::string& field) {
  if (std::none_of(field.begin(), field.end(), needsQuotes)) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    // The field a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

// An empty span still appends the line end.
void appendCsvRow(std::string& out, std::span<const std::string> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    appendCsvField(out, fields[i]);
  }
  out += "\r\n";
}

}  // namespace console
