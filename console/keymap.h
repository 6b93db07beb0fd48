// Terminal keys as PC key texts: one byte for a key with a character, NUL followed by the
// PC scan code for a key without one. Pure functions over the codes curses reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// For a curses key code (KEY_LEFT, KEY_F(1), ...); none for a key the PC keyboard lacks.
std::optional<std::string> keyTextForCode(int keyCode);

// For a key that curses knows only by its terminfo name, such as "kLFT5" (Ctrl-Left):
// the base names of the cursor keys with 2 (shift), 3 (alt) or 5 (ctrl) after them.
std::optional<std::string> keyTextForName(std::string_view capabilityName);

// For a typed character: Enter (CR or LF) as CR, Backspace (BS or DEL) as BS, other control
// characters as themselves, the rest as their CP437 byte; none when CP437 lacks it.
std::optional<std::string> keyTextForCharacter(char32_t character);

}  // namespace console
