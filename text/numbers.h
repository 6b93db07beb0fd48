// Numbers as the programs keep them (single precision) and their text forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

// The blanks around a typed item or a number: spaces and tabs.
constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Text form of a number: a leading space unless negative, at most 7 significant digits,
// exponent form ("E+07") when the fixed form would not fit.
std::string numberText(float x);
// The same with 16 significant digits and "D" in the exponent form.
std::string numberTextDouble(double x);

enum class NumberStatus { ok, notANumber, overflow };

struct ParsedNumber {
  NumberStatus status = NumberStatus::notANumber;
  float value = 0;
};

// Reads a whole number item: optional sign, digits with an optional point, an optional E or
// D exponent, or &H / &O followed by hexadecimal or octal digits. Leading and trailing
// spaces and tabs are allowed; anything else after the number is refused. An empty or
// all-blank text is 0.
ParsedNumber parseNumber(std::string_view text);

// The numeric value of a field text: the number at its start, read as far as it goes
// (leading spaces skipped); a text with no number in front counts as 0, and one too large
// for single precision as the largest value of its sign.
float numericValue(std::string_view text);

}  // namespace text
