// The bytes of a terminal update: only the cells that look different, a colour only where it
// differs from the one in force, the shorter cursor move, and never a raw control byte.
#include "terminal_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "glyphs.h"

namespace {

using console::Cell;
using console::ColourMode;
using console::Screen;
using console::TerminalCapabilities;
using console::TerminalShown;

// An xterm's strings, written out here so that the expected bytes can be read.
TerminalCapabilities xtermLike(ColourMode colours) {
  TerminalCapabilities terminal;
  terminal.colours = colours;
  terminal.unicode = true;
  terminal.clearScreen = "\x1b[H\x1b[2J";
  terminal.resetAttributes = "\x1b[m";
  terminal.bold = "\x1b[1m";
  terminal.reverse = "\x1b[7m";
  for (int colour = 0; colour < 8; ++colour) {
    terminal.foreground[colour] = "\x1b[3" + std::to_string(colour) + "m";
    terminal.background[colour] = "\x1b[4" + std::to_string(colour) + "m";
    if (colours == ColourMode::sixteen)
      terminal.foreground[colour + 8] = "\x1b[9" + std::to_string(colour) + "m";
  }
  terminal.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  terminal.cursorRight = "\x1b[%p1%dC";
  terminal.cursorLeft = "\x1b[%p1%dD";
  terminal.cursorUp = "\x1b[%p1%dA";
  terminal.cursorDown = "\x1b[%p1%dB";
  terminal.carriageReturn = "\r";
  return terminal;
}

// Grey on black, "Sex:   Male" on row 9 and the cursor at 24,1.
Screen baseScreen() {
  Screen screen;
  const std::string text = "Sex:   Male";
  for (std::size_t i = 0; i < text.size(); ++i)
    cellAt(screen, 9, 1 + static_cast<int>(i)).ch = static_cast<std::uint8_t>(text[i]);
  screen.row = 24;
  screen.column = 1;
  return screen;
}

class TerminalDrawTest : public ::testing::Test {
 protected:
  // The terminal after a clear and the base screen, then the bytes for `screen`.
  std::string updateTo(const Screen& screen, int terminalRows = 25) {
    std::string out;
    console::appendUpdate(out, shown, screen, terminal, terminalRows);
    return out;
  }
  void showBase(const Screen& base = baseScreen()) {
    std::string ignored;
    console::appendClear(ignored, shown, terminal);
    console::appendUpdate(ignored, shown, base, terminal, 25);
  }

  TerminalCapabilities terminal = xtermLike(ColourMode::sixteen);
  TerminalShown shown;
};

TEST_F(TerminalDrawTest, AfterAClearEveryCellIsSentOnceInItsColours) {
  std::string out;
  console::appendClear(out, shown, terminal);
  console::appendUpdate(out, shown, baseScreen(), terminal, 25);
  EXPECT_EQ(out.rfind("\x1b[m\x1b[H\x1b[2J\x1b[37m\x1b[40m ", 0), 0u) << out;
  EXPECT_NE(out.find("Sex:   Male"), std::string::npos);
  std::size_t blanks = 0;
  for (char c : out) blanks += c == ' ';
  EXPECT_EQ(blanks, 24u * 80 - 8);
  EXPECT_EQ(updateTo(baseScreen()), "") << "nothing changed";
}

TEST_F(TerminalDrawTest, OneChangedCellCostsItsMovesItsGlyphAndOnlyTheColourThatDiffers) {
  struct Case {
    const char* name;
    Cell cell;
    std::string expected;
  };
  const Case cases[] = {
      {"same colour", {'F', 7, 0}, "\x1b[9;8HF\x1b[15B\r"},
      {"bright foreground", {'F', 15, 0}, "\x1b[9;8H\x1b[97mF\x1b[15B\r"},
      {"PC colours in ANSI order", {'F', 1, 6}, "\x1b[9;8H\x1b[34m\x1b[43mF\x1b[15B\r"},
      {"a blank takes the foreground before it", {' ', 4, 0}, "\x1b[9;8H \x1b[15B\r"},
      {"control byte as its glyph", {0x1B, 7, 0}, "\x1b[9;8H\xe2\x86\x90\x1b[15B\r"},
  };
  for (const Case& c : cases) {
    showBase();
    Screen next = baseScreen();
    cellAt(next, 9, 8) = c.cell;
    EXPECT_EQ(updateTo(next), c.expected) << c.name;
  }
}

TEST_F(TerminalDrawTest, ColoursStayAsTheLastCellLeftThem) {
  showBase();
  Screen next = baseScreen();
  cellAt(next, 9, 8) = Cell{'F', 12, 0};
  EXPECT_EQ(updateTo(next), "\x1b[9;8H\x1b[91mF\x1b[15B\r");
  cellAt(next, 9, 8) = Cell{'M', 12, 0};
  EXPECT_EQ(updateTo(next), "\x1b[9;8HM\x1b[15B\r");
}

TEST_F(TerminalDrawTest, BlanksThatDifferOnlyInAnUnseenForegroundAreNotSent) {
  showBase();
  Screen next = baseScreen();
  cellAt(next, 5, 5) = Cell{' ', 14, 0};
  cellAt(next, 5, 6) = Cell{0x00, 3, 0};
  cellAt(next, 5, 7) = Cell{0xFF, 9, 0};
  EXPECT_EQ(updateTo(next), "");
  cellAt(next, 5, 5) = Cell{' ', 14, 1};
  EXPECT_EQ(updateTo(next), "\x1b[5;5H\x1b[44m \x1b[19B\r");
}

// What is drawn depends only on the model, not on what was drawn before: blanks take the
// foreground of the cell before them, and follow it when it changes.
TEST_F(TerminalDrawTest, BlanksTakeTheForegroundOfTheCellBeforeThem) {
  showBase();
  Screen next = baseScreen();
  for (int column = 8; column <= 11; ++column) cellAt(next, 9, column).fg = 4;
  EXPECT_EQ(updateTo(next), "\x1b[9;8H\x1b[31mMale" + std::string(69, ' ') + "\x1b[24;1H");
  for (int column = 1; column <= 4; ++column) cellAt(next, 9, column) = Cell{' ', 7, 0};
  EXPECT_EQ(updateTo(next), "\x1b[15A       \x1b[15B\r") << "leading blanks: the first word's";
}

TEST_F(TerminalDrawTest, ShortGapsInTheColourInForceAreWrittenAgainInsteadOfAMove) {
  showBase();
  Screen next = baseScreen();
  cellAt(next, 9, 8) = Cell{'N', 7, 0};
  cellAt(next, 9, 11) = Cell{'o', 7, 0};
  EXPECT_EQ(updateTo(next), "\x1b[9;8HNalo\x1b[15B\r");
  // The same gap in another colour would need two colour changes: a move is shorter.
  cellAt(next, 9, 8) = Cell{'M', 4, 0};
  cellAt(next, 9, 10) = Cell{'e', 4, 0};
  EXPECT_EQ(updateTo(next), "\x1b[9;8H\x1b[31mM\x1b[1Ce\x1b[15B\r");
}

TEST_F(TerminalDrawTest, AfterTheLastColumnTheCursorIsAddressedAgain) {
  showBase();
  Screen next = baseScreen();
  cellAt(next, 3, 80) = Cell{'x', 7, 0};
  cellAt(next, 4, 1) = Cell{'y', 7, 0};
  next.row = 4;
  next.column = 2;
  EXPECT_EQ(updateTo(next), "\x1b[3;80Hx\x1b[4;1Hy");
}

TEST_F(TerminalDrawTest, BottomRightCellIsLeftOutWhereWritingItWouldScroll) {
  terminal.lastCellScrolls = true;
  showBase();
  Screen next = baseScreen();
  cellAt(next, 24, 80) = Cell{'z', 7, 0};
  EXPECT_EQ(updateTo(next, 24), "") << "24-row terminal: the cell would scroll it";
  EXPECT_EQ(updateTo(next, 25), "\x1b[79Cz\x1b[24;1H");
}

TEST_F(TerminalDrawTest, EightColoursShowBrightAsBoldAndResetToLeaveBold) {
  terminal = xtermLike(ColourMode::eightAndBold);
  showBase();
  Screen next = baseScreen();
  cellAt(next, 9, 8) = Cell{'F', 15, 0};
  EXPECT_EQ(updateTo(next), "\x1b[9;8H\x1b[1mF\x1b[15B\r");
  cellAt(next, 9, 9) = Cell{'e', 7, 0};
  EXPECT_EQ(updateTo(next), "\x1b[9;9H\x1b[m\x1b[37m\x1b[40me\x1b[15B\r");
}

TEST_F(TerminalDrawTest, MonochromeShowsABackgroundReversed) {
  terminal = xtermLike(ColourMode::monochrome);
  showBase();
  Screen next = baseScreen();
  cellAt(next, 9, 8) = Cell{'F', 15, 1};
  EXPECT_EQ(updateTo(next), "\x1b[9;8H\x1b[1m\x1b[7mF\x1b[15B\r");
}

// A byte from a data file reaches the terminal only as a visible glyph: UTF-8 of its CP437
// glyph, or a printable ASCII stand-in outside a UTF-8 locale.
TEST(TerminalGlyphs, EveryByteIsSentAsVisibleCharacters) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    const std::string unicode = console::glyphBytes(value, true);
    const std::string ascii = console::glyphBytes(value, false);
    ASSERT_EQ(ascii.size(), 1u) << byte;
    EXPECT_TRUE(ascii[0] >= 0x20 && ascii[0] < 0x7F) << byte;
    char32_t decoded = 0;
    const auto lead = static_cast<unsigned char>(unicode[0]);
    if (unicode.size() == 1) decoded = lead;
    if (unicode.size() == 2) decoded = (lead & 0x1Fu) << 6 | (unicode[1] & 0x3Fu);
    if (unicode.size() == 3)
      decoded = (lead & 0x0Fu) << 12 | (unicode[1] & 0x3Fu) << 6 | (unicode[2] & 0x3Fu);
    EXPECT_EQ(decoded, console::glyphOf(value)) << byte;
    EXPECT_TRUE(decoded >= 0x20 && decoded != 0x7F) << byte;
    if (console::glyphOf(value) < 0x80) {
      EXPECT_EQ(ascii, unicode) << byte;
    }
  }
  EXPECT_EQ(console::glyphBytes(0x1B, false), "<");
  EXPECT_EQ(console::glyphBytes(0xC4, false), "-");
}

}  // namespace
