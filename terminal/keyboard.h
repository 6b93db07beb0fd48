// Key reading over the console's queue of pending keys. A key text is one byte for a key
// with a character, or a NUL byte followed by the PC scan code for a key without one.
#pragma once

#include <string>

namespace console {

std::string readKey();      // the next pending key, or "" at once when none is pending
std::string nextKey();      // waits for a key and gives it
void waitKey();             // waits for a key and consumes it
void pauseForKey();         // waits until a key is pending and leaves it pending
void discardPendingKeys();  // drops every key typed ahead

// Command keys are compared with their letters lower-cased: A to Z become a to z, nothing
// else changes.
constexpr char lowerCased(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}
std::string lowerCased(std::string text);

// Scan codes of the keys the line editor uses.
inline constexpr char scanHome = 0x47;
inline constexpr char scanLeft = 0x4B;
inline constexpr char scanRight = 0x4D;
inline constexpr char scanEnd = 0x4F;
inline constexpr char scanInsert = 0x52;
inline constexpr char scanDelete = 0x53;

inline std::string extendedKey(char scanCode) {
  return std::string{'\0', scanCode};
}

}  // namespace console
