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

// One line of a screen's command table: a key and what the screen does with it. The line with
// the key fieldCommandKeys stands for the keys of every field command, compared at its place
// in the order of fieldCommands.
template <typename Command>
struct CommandKey {
  std::string_view key;
  Command command;
};

inline constexpr std::string_view fieldCommandKeys = {};

// The command a key runs: the screen's own, or a field command.
template <typename Command>
struct CommandChoice {
  Command command;
  const FieldCommand* field = nullptr;
};

template <typename Command, std::size_t size>
constexpr std::optional<CommandChoice<Command>> commandFor(
    const std::array<CommandKey<Command>, size>& table, std::string_view key) {
  for (const auto& entry : table) {
    if (entry.key == fieldCommandKeys) {
      if (const FieldCommand* field = fieldCommandFor(key))
        return CommandChoice<Command>{entry.command, field};
    } else if (entry.key == key) {
      return CommandChoice<Command>{entry.command};
    }
  }
  return std::nullopt;
}

// Whether the table takes in the field commands once, and no key of its own is also a field
// command's or given twice. Then every key is in one place only, so the order in which the
// keys are compared cannot change which command a key runs.
template <typename Command, std::size_t size>
constexpr bool holdsEveryKeyOnce(const std::array<CommandKey<Command>, size>& table) {
  const auto isFieldCommands = [](const CommandKey<Command>& entry) {
    return entry.key == fieldCommandKeys;
  };
  const auto isInOnePlace = [&table](const CommandKey<Command>& entry) {
    return entry.key == fieldCommandKeys ||
           (fieldCommandFor(entry.key) == nullptr &&
            std::ranges::count(table, entry.key, &CommandKey<Command>::key) == 1);
  };
  return std::ranges::count_if(table, isFieldCommands) == 1 &&
         std::ranges::all_of(table, isInOnePlace);
}

// Reads command keys until one names a command of the table. Any other key brings back the
// prompt without the screen being drawn again.
template <typename Command, std::size_t size>
CommandChoice<Command> readCommand(const std::array<CommandKey<Command>, size>& table) {
  for (;;)
    if (const auto choice = commandFor(table, readCommandKey())) return *choice;
}

}  // namespace ordedit
