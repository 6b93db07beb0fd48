#include "scripted_terminal.h"

#include <deque>

#include "console.h"
#include "terminal.h"

namespace test_support {

namespace {

std::deque<std::string> script;

}  // namespace

std::vector<std::string> typed(std::string_view characters) {
  std::vector<std::string> keys;
  for (char ch : characters) keys.emplace_back(1, ch);
  return keys;
}

void setScript(std::vector<std::string> keys) {
  script.assign(keys.begin(), keys.end());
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
  if (test_support::script.empty())
    throw test_support::ScriptExhausted{console::screenText(console::screen())};
  keys.push_back(std::move(test_support::script.front()));
  test_support::script.pop_front();
}

}  // namespace console
