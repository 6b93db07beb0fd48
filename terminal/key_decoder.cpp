#include "key_decoder.h"

#include <array>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <span>

#include "glyphs.h"
#include "keyboard.h"
#include "utf8.h"

namespace console {

namespace {

constexpr char escape = 0x1B;
constexpr char deleteByte = 0x7F;

// A key as the tables give it: its character, or (character 0) its PC scan code.
struct Key {
  char character = 0;
  char scanCode = 0;
};

constexpr Key typed(char character) {
  return Key{character, 0};
}

constexpr Key scan(int scanCode) {
  return Key{0, static_cast<char>(scanCode)};
}

constexpr Key home = scan(scanHome);
constexpr Key up = scan(0x48);
constexpr Key pageUp = scan(0x49);
constexpr Key left = scan(scanLeft);
constexpr Key centre = scan(0x4C);  // the keypad's 5 without Num Lock
constexpr Key right = scan(scanRight);
constexpr Key end = scan(scanEnd);
constexpr Key down = scan(0x50);
constexpr Key pageDown = scan(0x51);
constexpr Key insert = scan(scanInsert);
constexpr Key deleteKey = scan(scanDelete);
constexpr Key backTab = scan(0x0F);
constexpr std::array<Key, 12> functionKeys{scan(0x3B), scan(0x3C), scan(0x3D), scan(0x3E),
                                           scan(0x3F), scan(0x40), scan(0x41), scan(0x42),
                                           scan(0x43), scan(0x44), scan(0x85), scan(0x86)};

struct FinalKey {
  char final;
  Key key;
};

// Keys that end in a letter after ESC [ or ESC O: xterm sends the cursor keys as ESC [ outside
// keypad-transmit mode and as ESC O inside it, F1-F4 as ESC O (ESC [ 1 ; m P with a modifier);
// rxvt sends shifted arrows as ESC [ a-d and ctrl arrows as ESC O a-d.
constexpr std::array letterKeys{
    FinalKey{'A', up},
    FinalKey{'B', down},
    FinalKey{'C', right},
    FinalKey{'D', left},
    FinalKey{'E', centre},
    FinalKey{'F', end},
    FinalKey{'H', home},
    FinalKey{'P', functionKeys[0]},
    FinalKey{'Q', functionKeys[1]},
    FinalKey{'R', functionKeys[2]},
    FinalKey{'S', functionKeys[3]},
    FinalKey{'a', up},
    FinalKey{'b', down},
    FinalKey{'c', right},
    FinalKey{'d', left},
};

// After ESC [ only: the Linux console's keypad 5, and Shift-Tab.
constexpr std::array csiOnlyKeys{FinalKey{'G', centre}, FinalKey{'Z', backTab}};

// After ESC O only: the keypad in application mode (xterm, the Linux console).
constexpr std::array keypadKeys{
    FinalKey{'M', typed('\r')}, FinalKey{'X', typed('=')}, FinalKey{'j', typed('*')},
    FinalKey{'k', typed('+')},  FinalKey{'l', typed(',')}, FinalKey{'m', typed('-')},
    FinalKey{'n', typed('.')},  FinalKey{'o', typed('/')}, FinalKey{'p', typed('0')},
    FinalKey{'q', typed('1')},  FinalKey{'r', typed('2')}, FinalKey{'s', typed('3')},
    FinalKey{'t', typed('4')},  FinalKey{'u', typed('5')}, FinalKey{'v', typed('6')},
    FinalKey{'w', typed('7')},  FinalKey{'x', typed('8')}, FinalKey{'y', typed('9')},
};

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
constexpr std::array linuxFunctionKeys{
    FinalKey{'A', functionKeys[0]}, FinalKey{'B', functionKeys[1]}, FinalKey{'C', functionKeys[2]},
    FinalKey{'D', functionKeys[3]}, FinalKey{'E', functionKeys[4]},
};

struct NumberedKey {
  int number;
  Key key;
};

// ESC [ number ~ (vt220, xterm, the Linux console; rxvt ends it in $, ^ or @ with shift, ctrl
// or both). Home and End are 1 and 4, or 7 and 8 (rxvt).
constexpr std::array numberedKeys{
    NumberedKey{1, home},
    NumberedKey{2, insert},
    NumberedKey{3, deleteKey},
    NumberedKey{4, end},
    NumberedKey{5, pageUp},
    NumberedKey{6, pageDown},
    NumberedKey{7, home},
    NumberedKey{8, end},
    NumberedKey{11, functionKeys[0]},
    NumberedKey{12, functionKeys[1]},
    NumberedKey{13, functionKeys[2]},
    NumberedKey{14, functionKeys[3]},
    NumberedKey{15, functionKeys[4]},
    NumberedKey{17, functionKeys[5]},
    NumberedKey{18, functionKeys[6]},
    NumberedKey{19, functionKeys[7]},
    NumberedKey{20, functionKeys[8]},
    NumberedKey{21, functionKeys[9]},
    NumberedKey{23, functionKeys[10]},
    NumberedKey{24, functionKeys[11]},
};

constexpr std::string_view numberedFinals = "~$^@";

std::uint8_t byteAt(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

bool isFinal(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// Parameter and intermediate bytes, which may come between the introducer and the final byte.
bool isInsideSequence(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

std::optional<Key> findFinal(std::span<const FinalKey> table, char final) {
  for (const FinalKey& entry : table)
    if (entry.final == final) return entry.key;
  return std::nullopt;
}

// Decimal numbers separated by ';' (the key's own number, then a modifier), or none.
bool plainParameters(std::string_view parameters) {
  return parameters.find_first_not_of("0123456789;") == std::string_view::npos;
}

// The number before the first ';' of plain decimal parameters; none for parameters of any
// other form (private markers such as '?' or '<', or no number).
std::optional<int> firstParameter(std::string_view parameters) {
  if (!plainParameters(parameters)) return std::nullopt;
  const std::string_view first = parameters.substr(0, parameters.find(';'));
  if (first.empty() || first.size() > 3) return std::nullopt;
  int number = 0;
  for (char digit : first) number = number * 10 + (digit - '0');
  return number;
}

std::optional<Key> csiKey(std::string_view parameters, char final) {
  if (numberedFinals.find(final) != std::string_view::npos) {
    const std::optional<int> number = firstParameter(parameters);
    if (!number) return std::nullopt;
    for (const NumberedKey& entry : numberedKeys)
      if (entry.number == *number) return entry.key;
    return std::nullopt;
  }
  if (!plainParameters(parameters)) return std::nullopt;
  if (auto key = findFinal(letterKeys, final)) return key;
  return findFinal(csiOnlyKeys, final);
}

std::optional<Key> ss3Key(std::string_view parameters, char final) {
  if (!plainParameters(parameters)) return std::nullopt;
  if (auto key = findFinal(letterKeys, final)) return key;
  return findFinal(keypadKeys, final);
}

std::string textOf(Key key) {
  return key.character != 0 ? std::string(1, key.character) : extendedKey(key.scanCode);
}

std::string typedKey(char32_t character) {
  const std::optional<std::uint8_t> byte = text::byteForTyped(character);
  return byte ? std::string(1, static_cast<char>(*byte)) : std::string();
}

// The byte at `index` ends the sequence that `kind` ([ or O) began: a byte in 0x40-0x7E, or the
// '$' with which rxvt ends its shifted numbered keys (elsewhere an intermediate byte) after plain
// parameters.
bool endsSequence(std::string_view bytes, std::size_t index, char kind) {
  if (isFinal(byteAt(bytes, index))) return true;
  return kind == '[' && bytes[index] == '$' && index > 2 &&
         plainParameters(bytes.substr(2, index - 2));
}

// One step of decoding: the bytes it takes and the key they give (empty for bytes that give
// none). Length 0: the bytes begin a sequence that is not complete yet.
struct Step {
  std::size_t length = 0;
  std::string key;
};

const Step incomplete{};

Step swallowed(std::size_t length) {
  return Step{length, {}};
}

Step keyStep(std::size_t length, std::optional<Key> key) {
  return Step{length, key ? textOf(*key) : std::string()};
}

// ESC [ [ and one byte: the Linux console's function keys.
Step linuxFunctionKeyStep(std::string_view bytes, bool nothingFollows) {
  constexpr std::size_t introducer = 3;
  if (bytes.size() == introducer) return nothingFollows ? swallowed(introducer) : incomplete;
  if (!isFinal(byteAt(bytes, introducer))) return swallowed(introducer);
  return keyStep(introducer + 1, findFinal(linuxFunctionKeys, bytes[introducer]));
}

// `bytes` begins with ESC.
Step escapeStep(std::string_view bytes, bool nothingFollows) {
  Step escapeKey{1, std::string(1, escape)};
  if (bytes.size() == 1) return nothingFollows ? escapeKey : incomplete;
  const char kind = bytes[1];
  if (kind != '[' && kind != 'O') return escapeKey;  // and the next byte a key of its own
  if (kind == '[' && bytes.size() > 2 && bytes[2] == '[')
    return linuxFunctionKeyStep(bytes, nothingFollows);
  constexpr std::size_t introducer = 2;
  std::size_t final = introducer;
  while (final < bytes.size() && !endsSequence(bytes, final, kind) &&
         isInsideSequence(byteAt(bytes, final)))
    ++final;
  if (final == bytes.size() && !nothingFollows) return incomplete;
  if (final == bytes.size() || !endsSequence(bytes, final, kind))
    return final == introducer ? escapeKey : swallowed(final);
  const std::string_view parameters = bytes.substr(introducer, final - introducer);
  return keyStep(final + 1,
                 kind == '[' ? csiKey(parameters, bytes[final]) : ss3Key(parameters, bytes[final]));
}

Step controlStep(char byte) {
  switch (byte) {
    case '\r':
    case '\n':
      return Step{1, "\r"};
    case '\b':
    case deleteByte:
      return Step{1, "\b"};
    case '\0':
      return swallowed(1);
    default:
      return Step{1, std::string(1, byte)};
  }
}

// A broken form is dropped up to the byte that does not fit, which is decoded afresh.
Step utf8Step(std::string_view bytes, bool nothingFollows) {
  const text::Utf8Lead form = text::utf8Lead(byteAt(bytes, 0));
  if (form.length == 0) return swallowed(1);
  char32_t character = byteAt(bytes, 0) & (0xFFu >> (form.length + 1));
  for (std::size_t i = 1; i < form.length; ++i) {
    if (i == bytes.size()) return nothingFollows ? swallowed(i) : incomplete;
    const std::uint8_t next = byteAt(bytes, i);
    const bool fits =
        i == 1 ? next >= form.secondLowest && next <= form.secondHighest : (next & 0xC0) == 0x80;
    if (!fits) return swallowed(i);
    character = (character << 6) | (next & 0x3Fu);
  }
  return Step{form.length, typedKey(character)};
}

Step localeStep(std::string_view bytes, bool nothingFollows) {
  std::mbstate_t state{};
  wchar_t character = 0;
  const std::size_t length = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
  if (length == static_cast<std::size_t>(-2))
    return nothingFollows ? swallowed(bytes.size()) : incomplete;
  if (length == static_cast<std::size_t>(-1) || length == 0) return swallowed(1);
  return Step{length, typedKey(static_cast<char32_t>(character))};
}

Step stepAt(std::string_view bytes, TypedEncoding encoding, bool nothingFollows) {
  const std::uint8_t byte = byteAt(bytes, 0);
  if (bytes[0] == escape) return escapeStep(bytes, nothingFollows);
  if (byte < 0x20 || bytes[0] == deleteByte) return controlStep(bytes[0]);
  if (byte < 0x80) return Step{1, std::string(1, bytes[0])};
  return encoding == TypedEncoding::utf8 ? utf8Step(bytes, nothingFollows)
                                         : localeStep(bytes, nothingFollows);
}

}  // namespace

DecodedKeys decodeKeys(std::string_view bytes, TypedEncoding encoding, bool nothingFollows) {
  DecodedKeys decoded;
  while (decoded.used < bytes.size()) {
    Step step = stepAt(bytes.substr(decoded.used), encoding, nothingFollows);
    if (step.length == 0) break;
    if (!step.key.empty()) decoded.keys.push_back(std::move(step.key));
    decoded.used += step.length;
  }
  return decoded;
}

}  // namespace console
