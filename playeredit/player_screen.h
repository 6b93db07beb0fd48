// The screen on which one player's record is edited, shared by the active-player editor and
// the deleted-record browser: the drawing, the command prompt and the lookup of command keys.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "state.h"

namespace ordedit {

// The lines in which the two edit screens differ (row 5's name is passed when drawing).
struct ScreenVariant {
  std::string_view aliasLabel;  // row 6
  std::string_view menuLine;    // row 22
};

inline constexpr ScreenVariant activePlayerScreen{
    "`2(`$A`2)lias:`@ ",
    "`2(`$Q`2)uit     (`$J`2) Delete the player",
};

// Draws the whole screen from the banner down: the record on the left, the status values on
// the right. Values are shown exactly as held.
void drawPlayerScreen(const ScreenVariant& variant, const std::string& bbsName,
                      const PlayerRecord& player, const StatusFields& status);

// Shows "Press a command letter." on row 23 and waits for a key; gives it with A-Z lower-cased.
std::string readCommandKey();

// One line of a screen's command table: the key and what the screen does with it.
template <typename Command>
struct CommandKey {
  std::string_view key;
  Command command;
};

// Reads command keys until one is in the table and gives its entry. The table is searched in
// its order; any other key brings back the prompt without the screen being drawn again.
template <typename Command, std::size_t size>
const CommandKey<Command>& readCommand(const std::array<CommandKey<Command>, size>& table) {
  for (;;) {
    const std::string key = readCommandKey();
    for (const auto& entry : table)
      if (entry.key == key) return entry;
  }
}

}  // namespace ordedit
