// A count in whole words, for messages: "1 name", "2 names", "0 names".
#pragma once

#include <string>
#include <string_view>

namespace text {

inline std::string counted(long long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace text
