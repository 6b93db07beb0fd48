// A fatal stop of the program: the message the operator sees ("File not found", "Overflow",
// "Illegal function call", ...) and where it happened, shown as the report's code location
// (the operation and, where there is one, the file it met the error on).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace base {

struct FatalError : std::runtime_error {
  FatalError(const std::string& message, std::string location)
      : std::runtime_error(message), where(std::move(location)) {}
  std::string where;
};

}  // namespace base
