// The files the tools keep in the game directory beside the data: the lock and the change
// history. The tests that look for temporaries and journals left behind pass over them.
#pragma once

#include <string_view>

namespace test_support {

inline bool isKeptToolFile(std::string_view name) {
  return name == ".ordwick-lock" || name == ".ordwick-history";
}

}  // namespace test_support
