// The screen on which one player's record is edited, shared by the active-player editor and
// the deleted-record browser: the drawing, the command prompt and the lookup of command keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "field_commands.h"
#include "key_commands.h"
#include "player_record.h"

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

inline constexpr ScreenVariant deletedPlayerScreen{
    "`2(`$A`2)lias: `@",
    "`2(`$Q`2)uit  (`$Z`2) Reactivate player  (`$<`2) Prev Deleted   (`$>`2)Next Deleted",
};

// Draws the whole screen from the banner down: the record on the left, the status values on
// the right. Values are shown exactly as held.
void drawPlayerScreen(const ScreenVariant& variant, const std::string& bbsName,
                      const PlayerRecord& player, const StatusFields& status);

// Shows "Press a command letter." on row 23 and waits for a key; gives it with A-Z lower-cased.
std::string readCommandKey();

// What a key on an edit screen runs: a field command, or one of the screen's own commands.
template <typename Screen>
struct CommandChoice {
  const FieldCommand* field = nullptr;
  const console::KeyCommand<Screen>* own = nullptr;
};

// For a static_assert: no key of a screen's own table is also a field command's, so the order
// in which the two tables are asked cannot change what a key runs.
template <typename Screen, std::size_t size>
constexpr bool noFieldCommandKeys(const std::array<console::KeyCommand<Screen>, size>& table) {
  return std::ranges::none_of(table, [](const console::KeyCommand<Screen>& command) {
    return fieldCommandFor(command.key) != nullptr;
  });
}

// Reads command keys until one names a field command or a command of the screen's own table.
// Any other key brings back the prompt without the screen being drawn again.
template <typename Screen, std::size_t size>
CommandChoice<Screen> readCommand(const std::array<console::KeyCommand<Screen>, size>& own) {
  for (;;) {
    const std::string key = readCommandKey();
    if (const FieldCommand* field = fieldCommandFor(key)) return {field, nullptr};
    if (const auto* command = console::commandFor(own, key)) return {nullptr, command};
  }
}

}  // namespace ordedit
