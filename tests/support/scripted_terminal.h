// The scripted terminal: keys come from a script, one key each time the program waits for
// one, and the test reads the console's screen model. A program that waits after the script
// has run out is stopped with ScriptExhausted, so a test never hangs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct ScriptExhausted {
  std::string screen;  // the screen as it was when the program waited in vain
};

// Key texts for typed characters, one key per byte ("3\r" is the keys 3 and Enter).
std::vector<std::string> typed(std::string_view characters);

// A change that another program (the game) makes to the files while the program waits for
// key number `keyIndex` of the script (from 0), before that key reaches it.
struct ChangeBetweenKeys {
  std::size_t keyIndex;
  std::function<void()> change;
};

// Replaces the script with these keys, and the changes to make between them.
void setScript(std::vector<std::string> keys, std::vector<ChangeBetweenKeys> changes = {});
std::size_t keysLeft();

}  // namespace test_support
