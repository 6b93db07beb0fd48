#include "keyboard.h"

#include "console.h"
#include "terminal.h"

namespace console {

namespace {

// Blocks until at least one key is pending, showing the screen first.
void waitUntilKeyPending() {
  auto& keys = state().pendingKeys;
  while (keys.empty()) {
    terminalPresent(screen());
    terminalFetchKeys(keys, true);
  }
}

}  // namespace

std::string readKey() {
  auto& keys = state().pendingKeys;
  if (keys.empty()) terminalFetchKeys(keys, false);
  if (keys.empty()) return {};
  std::string key = std::move(keys.front());
  keys.pop_front();
  return key;
}

// A key typed ahead is taken without showing the screen: it is shown when the program waits.
std::string nextKey() {
  std::string key = readKey();
  if (key.empty()) {
    waitUntilKeyPending();
    key = readKey();
  }
  return key;
}

void waitKey() {
  waitUntilKeyPending();
  state().pendingKeys.pop_front();
}

void pauseForKey() {
  waitUntilKeyPending();
}

std::string lowerCased(std::string text) {
  for (char& ch : text) ch = lowerCased(ch);
  return text;
}

void discardPendingKeys() {
  auto& keys = state().pendingKeys;
  terminalFetchKeys(keys, false);
  keys.clear();
}

}  // namespace console
