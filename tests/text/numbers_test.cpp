// Number texts in both precisions, the strict number item and the lenient field value.
#include "numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using text::NumberStatus;

// Non-negative values carry a leading space where a minus sign would stand, and -0 is written as
// plain zero. Whole numbers stay fixed up to 9999999; 10000000 has an eighth digit and becomes
// 1E+07. Small values stay fixed while seven decimals hold them: .0000001 fits, 0.00000015 would
// need eight and becomes 1.5E-07.
TEST(NumberText, SinglePrecisionFixedAndExponentForms) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {5.0f, " 5"},
      {-3.0f, "-3"},
      {51.0f, " 51"},
      {9999999.0f, " 9999999"},
      {99999999.0f, " 1E+08"},  // held as 100000000
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {-12345678.0f, "-1.234568E+07"},
      {0.5f, " .5"},
      {0.05f, " .05"},
      {-0.5f, "-.5"},
      {0.1f, " .1"},
      {1.5f, " 1.5"},
      {123.456f, " 123.456"},
      {1234567.5f, " 1234568"},  // seven digits kept
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {0.00000001f, " 1E-08"},
      {1e20f, " 1E+20"},
      {3.4028235e38f, " 3.402823E+38"},
      {1.2e-38f, " 1.2E-38"},
      {16777216.0f, " 1.677722E+07"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::numberText(c.value), c.text) << c.value;
}

// The D exponent starts at the seventeenth whole digit: 9999999999999998 stays fixed, 1e16 becomes
// 1D+16. 12345678901234567 is rounded at its sixteenth digit, to 1.234567890123457.
TEST(NumberText, DoublePrecisionKeepsSixteenDigitsAndWritesD) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, " 0"},
      {99999996.0, " 99999996"},
      {100000000.0, " 100000000"},
      {-250.0, "-250"},
      {9999999999999998.0, " 9999999999999998"},
      {1e16, " 1D+16"},
      {12345678901234567.0, " 1.234567890123457D+16"},
      {0.1, " .1"},
      {0.25, " .25"},
      {1.5e-17, " 1.5D-17"},
      {1e100, " 1D+100"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::numberTextDouble(c.value), c.text) << c.value;
}

// Blank text is a valid 0, and a value too small for a float, such as 1E-50, is also 0 with status
// ok. 16777217 lies halfway between two floats and goes to the even one, 16777216. The long run of
// zeros shows that the value, not the text's length, decides on overflow.
TEST(ParseNumber, AcceptsTheNumberFormsAndRoundsToSinglePrecision) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {"\t", 0},
      {"12", 12},
      {"12 ", 12},
      {" 12 ", 12},
      {"\t12\t", 12},
      {"+7", 7},
      {"-3", -3},
      {"-.5", -0.5f},
      {".5", 0.5f},
      {"5.", 5},
      {"1.25", 1.25f},
      {"1e5", 100000},
      {"1E+5", 100000},
      {"2.5e-1", 0.25f},
      {"1D3", 1000},
      {"1d-2", 0.01f},
      {"&HFF", 255},
      {"&hff", 255},
      {"&o17", 15},
      {"&O777", 511},
      {"-&H10", -16},
      {"99999999", 100000000},
      {"16777217", 16777216},
      {"1E-50", 0},
      {"3.4028235E38", 3.4028235e38f},
      {"0000000000000000000000000000000000000000000000000001", 1},
  };
  for (const Case& c : cases) {
    const text::ParsedNumber parsed = text::parseNumber(c.text);
    EXPECT_EQ(parsed.status, NumberStatus::ok) << '"' << c.text << '"';
    EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
  }
}

// Unlike blank text, a sign, point or prefix without digits is refused, and so is anything left
// over after a number. &O8 fails because 8 is no octal digit.
TEST(ParseNumber, RefusesWhatIsNotOneNumber) {
  const char* const texts[] = {
      "abc", "12abc", "1,2", "1 2", "-", "+",     ".",    "-.",  "1E", "1E+",
      "E5",  "&H",    "&HG", "&O8", "&", "\"5\"", "1..2", "--1", "5$", "0x10",
  };
  for (const char* text : texts)
    EXPECT_EQ(text::parseNumber(text).status, NumberStatus::notANumber) << '"' << text << '"';
}

TEST(ParseNumber, TooLargeForSinglePrecisionIsOverflow) {
  const char* const texts[] = {"1E39",
                               "-1E39",
                               "1D308",
                               "3.5E38",
                               "&H1000000000000000000000000000000000",
                               "1000000000000000000000000000000000000000"};
  for (const char* text : texts)
    EXPECT_EQ(text::parseNumber(text).status, NumberStatus::overflow) << '"' << text << '"';
}

// Reading stops where the text no longer continues the number, so 1E, which parseNumber refuses,
// gives 1 here. Text without a number at its start gives 0, and a value out of range becomes the
// largest float of its sign.
TEST(NumericValue, ReadsTheNumberAtTheStartOfAFieldText) {
  struct Case {
    const char* text;
    float value;
  };
  constexpr float largest = std::numeric_limits<float>::max();
  const Case cases[] = {
      {" 100", 100},  {"12abc", 12}, {"-1", -1}, {"", 0},           {"abc", 0},
      {"  ", 0},      {"-", 0},      {"1E", 1},  {"2e3x", 2000},    {" 1.5E+07", 15000000},
      {"&HFFx", 255}, {"7 8", 7},    {"1,5", 1}, {"1E39", largest}, {"-1E39", -largest},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text::numericValue(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
