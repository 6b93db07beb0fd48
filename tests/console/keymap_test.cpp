/*
 * Checks three lookups from a pressed key to its text against tables of expected results: by
 * curses key code, by terminfo name and by typed character. Each test walks its own table and
 * compares optional values, so a key that must give nothing is checked as strictly as one that
 * gives text. Cursor and function keys are expected as two-byte strings from scan(), typed
 * characters as single bytes. The tests share no state and can run in any order.
 */
#include "keymap.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using console::keyTextForCharacter;
using console::keyTextForCode;
using console::keyTextForName;

// The braced list keeps the leading zero byte; a literal starting with zero, converted as a C
// string, would come out empty. Codes above 0x7F, such as 0x85, keep their byte value through the
// cast.
std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

struct CodeCase {
  int keyCode;
  // No value means that the key gives no text, which is not equal to an empty string.
  std::optional<std::string> text;
  const char* what;
};

TEST(KeymapTest, CursesKeyCodesGiveScanCodes) {
  // Function keys are numbered in blocks of twelve: KEY_F(13) is shift-F1, KEY_F(25) ctrl-F1,
  // KEY_F(37) ctrl-shift-F1 and KEY_F(49) alt-F1. The cases sit mostly at block edges, where an
  // off-by-one would show.
  const CodeCase cases[] = {
      {KEY_UP, scan(0x48), "up"},
      {KEY_DOWN, scan(0x50), "down"},
      {KEY_LEFT, scan(0x4B), "left"},
      {KEY_RIGHT, scan(0x4D), "right"},
      {KEY_HOME, scan(0x47), "home"},
      {KEY_END, scan(0x4F), "end"},
      {KEY_PPAGE, scan(0x49), "page up"},
      {KEY_NPAGE, scan(0x51), "page down"},
      {KEY_IC, scan(0x52), "insert"},
      {KEY_DC, scan(0x53), "delete"},
      {KEY_BTAB, scan(0x0F), "shift-tab"},
      {KEY_FIND, scan(0x47), "home as vt220 find"},
      {KEY_SELECT, scan(0x4F), "end as vt220 select"},
      {KEY_A1, scan(0x47), "keypad home"},
      {KEY_C3, scan(0x51), "keypad page down"},
      {KEY_SLEFT, scan(0x4B), "shift-left as left"},
      {KEY_SDC, scan(0x53), "shift-delete as delete"},
      {KEY_F(1), scan(0x3B), "F1"},
      {KEY_F(10), scan(0x44), "F10"},
      {KEY_F(11), scan(0x85), "F11"},
      {KEY_F(12), scan(0x86), "F12"},
      {KEY_F(13), scan(0x54), "shift-F1"},
      {KEY_F(24), scan(0x88), "shift-F12"},
      {KEY_F(25), scan(0x5E), "ctrl-F1"},
      {KEY_F(36), scan(0x8A), "ctrl-F12"},
      {KEY_F(49), scan(0x68), "alt-F1"},
      {KEY_F(58), scan(0x71), "alt-F10"},
      {KEY_F(60), scan(0x8C), "alt-F12"},
      {KEY_ENTER, "\r", "keypad enter"},
      {KEY_BACKSPACE, "\b", "backspace"},
      {KEY_F(37), std::nullopt, "ctrl-shift-F1 has no PC form"},
      {KEY_F(61), std::nullopt, "past alt-F12"},
      {KEY_MOUSE, std::nullopt, "mouse"},
      {KEY_PRINT, std::nullopt, "print"},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(keyTextForCode(c.keyCode), c.text) << c.what;
}

struct NameCase {
  const char* name;
  std::optional<std::string> text;
};

TEST(KeymapTest, ModifiedCursorKeysByTerminfoName) {
  // The final digit selects the modifier: kUP5, kUP3 and kUP2 give 0x8D, 0x98 and 0x48, the last
  // the same as plain up. The empty name and the lone "5" are too short to hold both a key and a
  // digit.
  const NameCase cases[] = {
      {"kLFT5", scan(0x73)},  {"kRIT5", scan(0x74)},  {"kUP5", scan(0x8D)},
      {"kDN5", scan(0x91)},   {"kHOM5", scan(0x77)},  {"kEND5", scan(0x75)},
      {"kPRV5", scan(0x84)},  {"kNXT5", scan(0x76)},  {"kIC5", scan(0x92)},
      {"kDC5", scan(0x93)},   {"kLFT3", scan(0x9B)},  {"kUP3", scan(0x98)},
      {"kDN3", scan(0xA0)},   {"kNXT3", scan(0xA1)},  {"kDC3", scan(0xA3)},
      {"kUP2", scan(0x48)},   {"kRIT2", scan(0x4D)},  {"kLFT7", std::nullopt},
      {"kLFT", std::nullopt}, {"kxIN", std::nullopt}, {"", std::nullopt},
      {"5", std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(keyTextForName(c.name), c.text) << c.name;
}

struct CharacterCase {
  char32_t character;
  std::optional<std::string> text;
  const char* what;
};

TEST(KeymapTest, TypedCharactersGivePcBytes) {
  // Expected texts are single CP437 bytes, not UTF-8: é is "\x82". Character 0 gives nothing; a
  // zero byte is what begins the scan code pairs.
  const CharacterCase cases[] = {
      {U'\r', "\r", "enter as CR"},
      {U'\n', "\r", "enter as LF"},
      {0x7F, "\b", "backspace as DEL"},
      {U'\b', "\b", "backspace as BS"},
      {U'\t', "\t", "tab"},
      {0x1B, "\x1B", "escape"},
      {0x01, "\x01", "ctrl-A"},
      {0x00, std::nullopt, "ctrl-space"},
      {U'a', "a", "letter"},
      {U'`', "`", "backtick"},
      {U'~', "~", "tilde"},
      {U'é', "\x82", "e acute"},
      {U'Ç', "\x80", "C cedilla"},
      {U'░', "\xB0", "light shade"},
      {U'€', std::nullopt, "euro sign, not in CP437"},
      {U'日', std::nullopt, "CJK"},
  };
  for (const CharacterCase& c : cases)
    EXPECT_EQ(keyTextForCharacter(c.character), c.text) << c.what;
}

}  // namespace
