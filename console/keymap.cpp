/*
 * Translates what curses reports into PC key texts by searching constant tables. There is one
 * entry point for each form a key arrives in: a key code, a terminfo name or a typed character.
 * Keys without a character go through scanKey, the others give a single byte, and whatever matches
 * nothing gives nullopt.
 */
#include "keymap.h"

#include <curses.h>

#include <array>
#include <cstdint>

#include "glyphs.h"
#include "keyboard.h"

namespace console {

namespace {

struct CodeKey {
  int keyCode;
  std::uint8_t scanCode;
};

// Keys curses reports by a code of its own. The shifted cursor keys give the plain scan code,
// as on the PC.
constexpr std::array codeKeys{
    CodeKey{KEY_UP, 0x48},
    CodeKey{KEY_DOWN, 0x50},
    CodeKey{KEY_LEFT, 0x4B},
    CodeKey{KEY_RIGHT, 0x4D},
    CodeKey{KEY_HOME, 0x47},
    CodeKey{KEY_END, 0x4F},
    CodeKey{KEY_PPAGE, 0x49},
    CodeKey{KEY_NPAGE, 0x51},
    CodeKey{KEY_IC, 0x52},
    CodeKey{KEY_DC, 0x53},
    CodeKey{KEY_BTAB, 0x0F},
    // The keypad's own codes, and the vt220 names some terminals give Home and End.
    CodeKey{KEY_A1, 0x47},
    CodeKey{KEY_A3, 0x49},
    CodeKey{KEY_B2, 0x4C},
    CodeKey{KEY_C1, 0x4F},
    CodeKey{KEY_C3, 0x51},
    CodeKey{KEY_FIND, 0x47},
    CodeKey{KEY_SELECT, 0x4F},
    // Shifted forms.
    CodeKey{KEY_SR, 0x48},
    CodeKey{KEY_SF, 0x50},
    CodeKey{KEY_SLEFT, 0x4B},
    CodeKey{KEY_SRIGHT, 0x4D},
    CodeKey{KEY_SHOME, 0x47},
    CodeKey{KEY_SEND, 0x4F},
    CodeKey{KEY_SPREVIOUS, 0x49},
    CodeKey{KEY_SNEXT, 0x51},
    CodeKey{KEY_SIC, 0x52},
    CodeKey{KEY_SDC, 0x53},
};

constexpr int functionKeysPerBlock = 12;

// Terminals that follow xterm report F1-F12 with shift as F13-F24, with ctrl as F25-F36 and
// with alt as F49-F60.
struct FunctionKeyBlock {
  // The number of the block's first key; the scan codes follow in key order from there.
  int firstFunctionKey;
  std::array<std::uint8_t, functionKeysPerBlock> scanCodes;
};

constexpr std::array functionKeyBlocks{
    FunctionKeyBlock{1, {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86}},
    FunctionKeyBlock{13, {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88}},
    FunctionKeyBlock{25, {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A}},
    FunctionKeyBlock{49, {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C}},
};

// Cursor keys with a modifier, by their terminfo base name: plain (also for shift), ctrl, alt.
struct ModifiedKey {
  std::string_view baseName;
  std::uint8_t plain;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr std::array modifiedKeys{
    ModifiedKey{"kUP", 0x48, 0x8D, 0x98},  ModifiedKey{"kDN", 0x50, 0x91, 0xA0},
    ModifiedKey{"kLFT", 0x4B, 0x73, 0x9B}, ModifiedKey{"kRIT", 0x4D, 0x74, 0x9D},
    ModifiedKey{"kHOM", 0x47, 0x77, 0x97}, ModifiedKey{"kEND", 0x4F, 0x75, 0x9F},
    ModifiedKey{"kPRV", 0x49, 0x84, 0x99}, ModifiedKey{"kNXT", 0x51, 0x76, 0xA1},
    ModifiedKey{"kIC", 0x52, 0x92, 0xA2},  ModifiedKey{"kDC", 0x53, 0x93, 0xA3},
};

// Codes above 0x7F, such as 0x85 for F11, may turn negative in a signed char but keep their byte
// value.
std::string scanKey(std::uint8_t scanCode) {
  return extendedKey(static_cast<char>(scanCode));
}

}  // namespace

std::optional<std::string> keyTextForCode(int keyCode) {
  // Enter and Backspace have characters of their own, so they give that byte and not a scan code.
  if (keyCode == KEY_ENTER) return "\r";
  if (keyCode == KEY_BACKSPACE) return "\b";
  for (const CodeKey& key : codeKeys)
    if (key.keyCode == keyCode) return scanKey(key.scanCode);
  for (const FunctionKeyBlock& block : functionKeyBlocks) {
    // KEY_F numbers are consecutive: KEY_F(14) gives index 13 in the first block, which is past
    // its end, and index 1 in the second, so 0x55. F37 to F48 fall in no block and give nullopt.
    const int index = keyCode - KEY_F(block.firstFunctionKey);
    if (index >= 0 && index < functionKeysPerBlock) return scanKey(block.scanCodes[index]);
  }
  return std::nullopt;
}

// The last character is the modifier and the rest the base name: "kLFT5" splits into "kLFT" and
// '5', which gives the ctrl code 0x73. A name without the digit, such as "kUP", is cut to "kU" and
// matches nothing.
std::optional<std::string> keyTextForName(std::string_view capabilityName) {
  // back() must not be called on an empty name.
  if (capabilityName.size() < 2) return std::nullopt;
  const char modifier = capabilityName.back();
  const std::string_view baseName = capabilityName.substr(0, capabilityName.size() - 1);
  for (const ModifiedKey& key : modifiedKeys) {
    if (key.baseName != baseName) continue;
    switch (modifier) {
      case '2':
        return scanKey(key.plain);
      case '3':
        return scanKey(key.alt);
      case '5':
        return scanKey(key.ctrl);
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> keyTextForCharacter(char32_t character) {
  switch (character) {
    case U'\r':
    case U'\n':
      return "\r";
    case U'\b':
    case 0x7F:
      return "\b";
    // NUL is the lead byte of a key without a character, so it cannot stand for a key alone.
    case 0x00:
      return std::nullopt;
    default:
      break;
  }
  // Tested after the switch, which has already turned LF into CR and dropped NUL; the remaining
  // control characters never reach byteForTyped.
  if (character < 0x20) return std::string(1, static_cast<char>(character));
  if (auto byte = byteForTyped(character)) return std::string(1, static_cast<char>(*byte));
  return std::nullopt;
}

}  // namespace console
