#include "scripted_terminal.h"

#include <deque>
#include <utility>

#include "console.h"
#include "terminal.h"

namespace test_support {

namespace {

std::deque<std::string> script;
std::vector<ChangeBetweenKeys> changes;
std::size_t keysHandedOver = 0;

// Makes the changes due before the next key, in the order given.
void makeChangesBeforeNextKey() {
  for (const auto& due : changes)
    if (due.keyIndex == keysHandedOver) due.change();
}

}  // namespace

std::vector<std::string> typed(std::string_view characters) {
  std::vector<std::string> keys;
  for (char ch : characters) keys.emplace_back(1, ch);
  return keys;
}

void setScript(std::vector<std::string> keys, std::vector<ChangeBetweenKeys> changesToMake) {
  script.assign(keys.begin(), keys.end());
  changes = std::move(changesToMake);
  keysHandedOver = 0;
}

std::size_t keysLeft() {
  return script.size();
}

}  // namespace test_support

namespace console {

// The test reads the screen model itself: there is nothing to show.
void terminalPresent(const Screen&) {}

void terminalFetchKeys(std::deque<std::string>& keys, bool wait) {
  if (!wait) return;
  test_support::makeChangesBeforeNextKey();
  if (test_support::script.empty())
    throw test_support::ScriptExhausted{console::screenText(console::screen())};
  keys.push_back(std::move(test_support::script.front()));
  test_support::script.pop_front();
  ++test_support::keysHandedOver;
}

}  // namespace console
