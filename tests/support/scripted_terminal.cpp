#include "scripted_terminal.h"

#include <deque>

#include "console.h"
#include "terminal.h"

namespace test_support {

namespace {

std::deque<std::string> script;
std::size_t presents = 0;

}  // namespace

std::vector<std::string> typed(std::string_view characters) {
  std::vector<std::string> keys;
  for (char ch : characters) keys.emplace_back(1, ch);
  return keys;
}

void setScript(std::vector<std::string> keys) {
  script.assign(keys.begin(), keys.end());
  presents = 0;
}

std::size_t keysLeft() {
  return script.size();
}
std::size_t presentCount() {
  return presents;
}

}  // namespace test_support

namespace console {

void terminalPresent(const Screen&) {
  ++test_support::presents;
}

void terminalFetchKeys(std::deque<std::string>& keys, bool wait) {
  if (!wait) return;
  if (test_support::script.empty())
    throw test_support::ScriptExhausted{console::screenText(console::screen())};
  keys.push_back(std::move(test_support::script.front()));
  test_support::script.pop_front();
}

}  // namespace console
