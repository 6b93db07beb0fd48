// Number reading and number text. Any text is read without fault. The text form of a finite
// number reads back within the rounding of its last digit (7 significant digits for a
// float, 16 for a double), and exactly whenever that many digits can name the number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numbers.h"

namespace {

void checkForm(const std::string& text, std::size_t digits) {
  if (text.empty() || (text[0] != ' ' && text[0] != '-') || text.back() == ' ') __builtin_trap();
  std::size_t mantissaDigits = 0;
  for (char ch : text.substr(0, text.find_first_of("ED"))) mantissaDigits += ch >= '0' && ch <= '9';
  if (mantissaDigits > digits) __builtin_trap();
}

// Whether the number is the one its 7 (16) significant digits read back as.
bool sevenDigitsName(float x) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.6e", double(x));
  return std::strtof(digits, nullptr) == x;
}

bool sixteenDigitsName(double x) {
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.15e", x);
  return std::strtod(digits, nullptr) == x;
}

void checkFloat(float x) {
  const std::string text = text::numberText(x);
  if (!std::isfinite(x)) return;
  checkForm(text, 7);
  const text::ParsedNumber back = text::parseNumber(text);
  if (back.status == text::NumberStatus::overflow) return;  // rounded up past the largest
  if (back.status != text::NumberStatus::ok) __builtin_trap();
  if (std::fabs(double(back.value) - double(x)) > 5.7e-7 * std::fabs(double(x))) __builtin_trap();
  if (text::numericValue(text) != back.value) __builtin_trap();
  if (sevenDigitsName(x) && back.value != x) __builtin_trap();
}

void checkDouble(double x) {
  const std::string text = text::numberTextDouble(x);
  if (!std::isfinite(x)) return;
  checkForm(text, 16);
  std::string standard = text;
  for (char& ch : standard)
    if (ch == 'D') ch = 'E';
  const double back = std::strtod(standard.c_str(), nullptr);
  if (!std::isfinite(back)) return;
  if (std::fabs(back - x) > 6.2e-16 * std::fabs(x)) __builtin_trap();
  if (sixteenDigitsName(x) && back != x) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const text::ParsedNumber parsed = text::parseNumber(text);
  text::numericValue(text);
  if (parsed.status == text::NumberStatus::ok) checkFloat(parsed.value);
  if (size >= sizeof(float)) {
    float x;
    std::memcpy(&x, data, sizeof x);
    checkFloat(x);
  }
  if (size >= sizeof(double)) {
    double x;
    std::memcpy(&x, data, sizeof x);
    checkDouble(x);
  }
  return 0;
}
