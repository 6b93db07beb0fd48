#include "numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace text {

namespace {

// The text form with `significantDigits` digits: fixed when every kept digit lies within that
// many places on either side of the point, the exponent form otherwise. The digits come from
// to_chars, which rounds exactly and ignores the locale.
std::string numberTextWith(double x, int significantDigits, char exponentLetter) {
  std::string text = x < 0 ? "-" : " ";
  // No number read from text is infinite; only arithmetic that outgrew its precision is.
  if (!std::isfinite(x)) return text + (std::isnan(x) ? "NaN" : "Inf");

  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                     std::chars_format::scientific, significantDigits - 1);
  const std::string_view form(buffer, written.ptr);  // "d.ddde+XX" or "de+XX"
  const std::size_t e = form.find('e');
  std::string digits(1, form[0]);
  if (e > 1) digits += form.substr(2, e - 2);
  int exponent = std::atoi(std::string(form.substr(e + 1)).c_str());

  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.empty()) return text + "0";
  const int count = static_cast<int>(digits.size());
  const int lastPlace = exponent - (count - 1);  // the power of ten of the last digit

  if (exponent < significantDigits && lastPlace >= -significantDigits) {
    if (lastPlace >= 0)
      text += digits + std::string(static_cast<std::size_t>(lastPlace), '0');
    else if (exponent >= 0)
      text += digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
    else
      text += "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    return text;
  }

  text += digits[0];
  if (count > 1) text += "." + digits.substr(1);
  text += exponentLetter;
  text += exponent < 0 ? '-' : '+';
  exponent = std::abs(exponent);
  if (exponent < 10) text += '0';
  return text + std::to_string(exponent);
}

constexpr float largest = std::numeric_limits<float>::max();

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  return at;
}

// The longest number at a position, as far as it forms one. A value too large for single
// precision is held as the largest one, with the overflow status.
struct NumberScan {
  std::size_t end = 0;     // just past the last character that belongs to the number
  bool hasDigits = false;  // false: nothing at `start` is a number
  NumberStatus status = NumberStatus::ok;
  float value = 0;
};

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (upper(c) >= 'A' && upper(c) <= 'F') return upper(c) - 'A' + 10;
  return 99;
}

// &H or &O digits: a whole number in base 16 or 8.
NumberScan scanRadixNumber(std::string_view text, std::size_t at, int radix) {
  NumberScan scan;
  double value = 0;
  while (at < text.size() && digitValue(text[at]) < radix) {
    value = value * radix + digitValue(text[at]);
    scan.hasDigits = true;
    ++at;
  }
  scan.end = at;
  if (value > largest) {
    scan.status = NumberStatus::overflow;
    scan.value = largest;
  } else {
    scan.value = static_cast<float>(value);
  }
  return scan;
}

// The power of ten of the first significant digit of mantissa digits and an exponent; only its
// sign matters, so the exponent is held within a range that no real text reaches.
long magnitudeOf(std::string_view mantissa, long exponent) {
  const std::size_t point = mantissa.find('.');
  const long wholeDigits =
      static_cast<long>(point == std::string_view::npos ? mantissa.size() : point);
  long place = wholeDigits - 1;
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') break;
    --place;
  }
  return place + exponent;
}

// The end of the digits with an optional point at `at`; `hasDigits` tells whether there was a
// digit among them.
std::size_t mantissaEnd(std::string_view text, std::size_t at, bool& hasDigits) {
  bool seenPoint = false;
  for (; at < text.size(); ++at) {
    if (isDigit(text[at])) {
      hasDigits = true;
    } else if (text[at] == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  return at;
}

// An exponent after a mantissa: E or D, an optional sign, then digits. Without digits there
// is none, and the number ends before the letter.
struct Exponent {
  std::size_t end = 0;  // just past its last digit, or the letter's position when there is none
  std::string text;     // for from_chars: "e" or "e-" and the digits, or empty
  long value = 0;       // held within a range that no real text reaches
};

Exponent readExponent(std::string_view text, std::size_t at) {
  Exponent exponent;
  exponent.end = at;
  if (at == text.size() || (upper(text[at]) != 'E' && upper(text[at]) != 'D')) return exponent;
  std::size_t digitsAt = at + 1;
  const bool negative = digitsAt < text.size() && text[digitsAt] == '-';
  if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-')) ++digitsAt;
  if (digitsAt == text.size() || !isDigit(text[digitsAt])) return exponent;
  exponent.text = negative ? "e-" : "e";
  for (at = digitsAt; at < text.size() && isDigit(text[at]); ++at) {
    exponent.text += text[at];
    exponent.value = std::min(exponent.value * 10 + (text[at] - '0'), 1000000L);
  }
  if (negative) exponent.value = -exponent.value;
  exponent.end = at;
  return exponent;
}

// Digits with an optional point, then an exponent only when E or D is followed by digits.
NumberScan scanDecimalNumber(std::string_view text, std::size_t at) {
  NumberScan scan;
  const std::size_t mantissaStart = at;
  at = mantissaEnd(text, at, scan.hasDigits);
  if (!scan.hasDigits) return scan;
  const std::string_view mantissa = text.substr(mantissaStart, at - mantissaStart);
  const Exponent exponent = readExponent(text, at);
  scan.end = exponent.end;

  const std::string number = std::string(mantissa) + exponent.text;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), scan.value);
  if (result.ec == std::errc::result_out_of_range) {
    const bool tooLarge = magnitudeOf(mantissa, exponent.value) >= 0;
    if (tooLarge) scan.status = NumberStatus::overflow;
    scan.value = tooLarge ? largest : 0;  // a value too small for single precision is zero
  }
  return scan;
}

NumberScan scanNumber(std::string_view text, std::size_t at) {
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  NumberScan scan;
  if (at + 1 < text.size() && text[at] == '&' && upper(text[at + 1]) == 'H')
    scan = scanRadixNumber(text, at + 2, 16);
  else if (at + 1 < text.size() && text[at] == '&' && upper(text[at + 1]) == 'O')
    scan = scanRadixNumber(text, at + 2, 8);
  else
    scan = scanDecimalNumber(text, at);
  if (negative) scan.value = -scan.value;
  return scan;
}

}  // namespace

std::string numberText(float x) {
  return numberTextWith(x, 7, 'E');
}

std::string numberTextDouble(double x) {
  return numberTextWith(x, 16, 'D');
}

ParsedNumber parseNumber(std::string_view text) {
  const std::size_t start = skipBlanks(text, 0);
  if (start == text.size()) return {NumberStatus::ok, 0};
  const NumberScan scan = scanNumber(text, start);
  if (!scan.hasDigits || skipBlanks(text, scan.end) != text.size()) return {};
  return {scan.status, scan.value};
}

float numericValue(std::string_view text) {
  const NumberScan scan = scanNumber(text, skipBlanks(text, 0));
  if (!scan.hasDigits) return 0;
  return scan.value;
}

}  // namespace text
