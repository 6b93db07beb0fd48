// The CP437 glyph table and the bytes of typed characters.
#include "glyphs.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

namespace {

// Checks the byte-to-glyph table and the way back from a typed character to its byte. A sample of
// fixed pairs pins the table, and iconv confirms bytes 0x80 to 0xFF where it knows the code page.
// The typing tests then feed glyphOf's results into byteForTyped, so they build on the table being
// right. The two directions are not full inverses: control bytes have glyphs, but those glyphs
// cannot be typed.
TEST(Glyphs, ControlBytesAndTheHouseShowAsPcSymbols) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},
      {0x41, U'A'},      {0x60, U'`'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0xB0, U'\u2591'},
      {0xC4, U'\u2500'}, {0xDB, U'\u2588'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(text::glyphOf(c.byte), c.glyph) << "byte " << int{c.byte};
}

// The C library's own CP437 converter, as an independent account of the upper half.
TEST(Glyphs, UpperHalfMatchesTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    // iconv moves both pointers and lowers both counts, so they are set up afresh for each byte.
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inAt, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1));
    // UTF-32LE puts the lowest byte first: 0xB0 gives 91 25 00 00, which joins to 0x2591.
    const char32_t expected = out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
    EXPECT_EQ(text::glyphOf(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
  iconv_close(converter);
}

TEST(ByteForTyped, PrintableAsciiAndTheUpperHalfComeBackAsTheirBytes) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const auto glyph = text::glyphOf(static_cast<std::uint8_t>(byte));
    // 0x7F and 0xFF fall outside the ranges: the house and the no-break space have glyphs but are
    // refused as typed characters.
    const bool typeable = (byte >= 0x20 && byte < 0x7F) || (byte >= 0x80 && byte < 0xFF);
    if (typeable) {
      EXPECT_EQ(text::byteForTyped(glyph), byte) << "byte " << byte;
    } else if (byte != 0x00) {  // 0x00 shows as a blank, which is typed as 0x20
      EXPECT_EQ(text::byteForTyped(glyph), std::nullopt) << "byte " << byte;
    }
  }
}

TEST(ByteForTyped, RefusesControlsAndCharactersCp437Lacks) {
  // The argument is a code point, not a byte: 0x85 is a control character here, although byte 0x85
  // has a typeable glyph. 0x110000 lies one past the last Unicode code point.
  const char32_t refused[] = {
      U'\0',     U'\t',     U'\r',     0x1B,      0x7F,      0x85,          0x9F,     U'\u00A0',
      U'\u20AC', U'\u00C0', U'\u263A', U'\u2192', U'\u2302', U'\U0001F600', 0x110000,
  };
  for (char32_t character : refused)
    EXPECT_EQ(text::byteForTyped(character), std::nullopt)
        << "U+" << std::hex << static_cast<std::uint32_t>(character);
  EXPECT_EQ(text::byteForTyped(U'\u00E9'), 0x82);
  EXPECT_EQ(text::byteForTyped(U'\u00F1'), 0xA4);
  EXPECT_EQ(text::byteForTyped(U'\u00DF'), 0xE1);
}

}  // namespace
