// Helpers for whole ORDMON sessions: level files built from name lists, and runs that start
// by answering the start-up notice.
#pragma once

#include <string>
#include <vector>

#include "console.h"
#include "ordmon.h"
#include "session.h"

namespace ordmon_test {

using Names = std::vector<std::string>;

// A level file as the editor writes it: " N " CR LF, then each name CR LF.
inline std::string levelFile(const Names& names) {
  std::string bytes = " " + std::to_string(names.size()) + " \r\n";
  for (const auto& name : names) bytes += name + "\r\n";
  return bytes;
}

// "Name1" to "Name<count>".
inline Names numberedNames(int count) {
  Names names;
  for (int i = 1; i <= count; ++i) names.push_back("Name" + std::to_string(i));
  return names;
}

// Writes monsters.1 to monsters.12; level n holds the one name "Level<n>" unless given.
inline void writeLevels(const test_support::GameDirectory& game, const Names& levelOne) {
  game.write("monsters.1", levelFile(levelOne));
  for (int level = 2; level <= 12; ++level)
    game.write("monsters." + std::to_string(level), levelFile({"Level" + std::to_string(level)}));
}

// Runs ORDMON with a key for the start-up notice in front of `keys`.
inline test_support::SessionResult runOrdmon(const std::vector<std::string>& keys) {
  return test_support::runSession(ordmon::runOrdmon, std::vector<std::string>{" "} + keys);
}

using test_support::row;

}  // namespace ordmon_test
