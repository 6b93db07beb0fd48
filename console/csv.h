// CSV rows as RFC 4180 has them: fields separated by commas, each row ended by CR LF, and a
// field that holds a comma, a double quote, a CR or an LF put in double quotes, with its own
// double quotes doubled.
#pragma once

#include <span>
#include <string>

namespace console {

void appendCsvRow(std::string& out, std::span<const std::string> fields);

}  // namespace console
