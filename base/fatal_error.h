// A fatal stop of the program: the message the operator sees ("File not found", "Overflow",
// "Illegal function call", ...), where it happened, shown as the screen report's code location
// (the operation and, where there is one, the file it met the error on), and that file on its
// own where the message does not name it, for the reports that name it in words.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace base {

struct FatalError : std::runtime_error {
  FatalError(const std::string& message, std::string location, std::string fileName = {})
      : std::runtime_error(message), where(std::move(location)), file(std::move(fileName)) {}
  std::string where;
  std::string file;  // empty: the message names its file itself, or there is none
};

}  // namespace base
