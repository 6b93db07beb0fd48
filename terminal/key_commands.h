// A screen's one-key commands, in one fixed table: each key and the procedure it runs on the
// screen's state. The table is the one place that says which key runs what; the procedure
// asks, shows and changes. Keys are compared as read, A to Z lower-cased.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace console {

template <typename State>
struct KeyCommand {
  std::string_view key;
  void (*run)(State& state);
};

// The command of a key, or nullptr.
template <typename State, std::size_t size>
constexpr const KeyCommand<State>* commandFor(const std::array<KeyCommand<State>, size>& table,
                                              std::string_view key) {
  for (const KeyCommand<State>& command : table)
    if (command.key == key) return &command;
  return nullptr;
}

// For a static_assert: no key stands in the table twice.
template <typename State, std::size_t size>
constexpr bool eachKeyOnce(const std::array<KeyCommand<State>, size>& table) {
  return std::ranges::all_of(table, [&table](const KeyCommand<State>& command) {
    return std::ranges::count(table, command.key, &KeyCommand<State>::key) == 1;
  });
}

}  // namespace console
