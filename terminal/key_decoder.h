// Terminal input as PC key texts: a pure function from the bytes a terminal sends to the keys
// they stand for. A key text is one byte for a key with a character, or NUL followed by the PC
// scan code for a key without one; never empty.
//
// Every common encoding of a key is known whatever TERM says (the bytes depend on the terminal
// emulator and its mode, not on the terminfo entry): the xterm forms in both cursor modes, the
// vt220 and rxvt numbered forms, the Linux console's forms, each with or without modifier
// parameters (a modified key counts as the plain key). A sequence that is not known is
// swallowed whole: its bytes never become keys.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// How typed characters beyond ASCII arrive: as UTF-8, or in the encoding of the C library's
// current locale (decoded by mbrtowc).
enum class TypedEncoding { utf8, locale };

// A lone Escape is the Escape key once this long has passed with nothing after it.
inline constexpr std::chrono::milliseconds escapeWait{25};

struct DecodedKeys {
  std::vector<std::string> keys;
  std::size_t used = 0;  // bytes decoded; the rest begins a sequence that is not complete yet
};

// Decodes `bytes` as far as they go. With `nothingFollows` (escapeWait has passed since the last
// byte came) the start of a sequence at the end is decoded too and every byte is used: Escape
// alone, or followed only by [ or O, is the Escape key (and the character); a longer
// sequence cut short is swallowed; a character cut short is dropped.
//
// Escape followed by anything that does not begin a sequence is the Escape key, then that
// character. A CSI sequence (ESC [) or SS3 sequence (ESC O) ends at its first byte in 0x40-0x7E;
// a byte outside 0x20-0x7E cuts it short (what came before is swallowed, that byte is a key of
// its own). Enter comes as CR or LF and gives CR; Backspace as BS or DEL gives BS; NUL gives no
// key; other control characters give themselves. A character gives its CP437 byte, or no key
// when CP437 lacks it.
DecodedKeys decodeKeys(std::string_view bytes, TypedEncoding encoding, bool nothingFollows);

}  // namespace console
