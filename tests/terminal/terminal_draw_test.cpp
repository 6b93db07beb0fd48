// The bytes of a terminal update: only the cells that look different, a colour only where it
// differs from the one in force, the shorter cursor move or erase, the bottom-right cell
// without a scroll, delays done as the terminal needs them, and never a raw control byte. And
// for the terminals the tools are used on, their own terminfo strings played into a terminal
// emulator show every cell of the model.
#include "terminal_draw.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>
// After the emulator's header: terminfo's names are macros.
#include <curses.h>
#include <term.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "glyphs.h"
#include "terminal_capabilities.h"

extern char** environ;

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
  terminal.carriageReturn = "\r";
  terminal.cursorLeftOne = "\b";
  terminal.eraseToRowEnd = "\x1b[K";
  terminal.marginsOff = "\x1b[?7l";
  terminal.marginsOn = "\x1b[?7h";
  terminal.insertModeOn = "\x1b[4h";
  terminal.insertModeOff = "\x1b[4l";
  terminal.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  terminal.cursorRight = "\x1b[%p1%dC";
  terminal.cursorLeft = "\x1b[%p1%dD";
  terminal.cursorUp = "\x1b[%p1%dA";
  terminal.cursorDown = "\x1b[%p1%dB";
  terminal.eraseCharacters = "\x1b[%p1%dX";
  terminal.insertCharacters = "\x1b[%p1%d@";
  terminal.backgroundErase = true;
  terminal.automaticMargins = true;
  return terminal;
}

void putText(Screen& screen, int row, int column, std::string_view text, std::uint8_t fg = 7,
             std::uint8_t bg = 0) {
  for (std::size_t i = 0; i < text.size(); ++i)
    cellAt(screen, row, column + static_cast<int>(i)) =
        Cell{static_cast<std::uint8_t>(text[i]), fg, bg};
}

// Grey on black, "Sex:   Male" on row 9 and the cursor at 24,1.
Screen baseScreen() {
  Screen screen;
  putText(screen, 9, 1, "Sex:   Male");
  screen.row = 24;
  screen.column = 1;
  return screen;
}

class TerminalDrawTest : public ::testing::Test {
 protected:
  // The bytes that take the terminal from what it shows to `screen`.
  std::string updateTo(const Screen& screen, int terminalRows = 25) {
    std::string out;
    console::appendUpdate(out, shown, screen, terminal, terminalRows);
    return out;
  }
  // The terminal after a clear and the base screen.
  void showBase(const Screen& base = baseScreen(), int terminalRows = 25) {
    std::string ignored;
    console::appendClear(ignored, shown, terminal);
    console::appendUpdate(ignored, shown, base, terminal, terminalRows);
  }

  TerminalCapabilities terminal = xtermLike(ColourMode::sixteen);
  TerminalShown shown;
};

TEST_F(TerminalDrawTest, AClearInBlackLeavesOnlyTheTextToSend) {
  std::string out;
  console::appendClear(out, shown, terminal);
  console::appendUpdate(out, shown, baseScreen(), terminal, 25);
  EXPECT_EQ(out, "\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J\x1b[8BSex:   Male\x1b[15B\r");
  EXPECT_EQ(updateTo(baseScreen()), "") << "nothing changed";
}

// Without an erase that takes the colour in force, a clear leaves the terminal's own colours,
// which the PC screen does not have: every cell of the 25 rows is written.
TEST_F(TerminalDrawTest, WithoutBackgroundEraseEveryCellIsWritten) {
  terminal.backgroundErase = false;
  std::string out;
  console::appendClear(out, shown, terminal);
  console::appendUpdate(out, shown, baseScreen(), terminal, 25);
  EXPECT_EQ(out.rfind("\x1b[m\x1b[H\x1b[2J\x1b[37m\x1b[40m ", 0), 0u) << out;
  EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
  EXPECT_EQ(out.find('X'), std::string::npos) << "no erase of characters";
  std::size_t blanks = 0;
  for (char c : out) blanks += c == ' ';
  // The bottom-right blank is written in the column before and its neighbour inserted.
  EXPECT_EQ(blanks, 25u * 80 - 8 + 1);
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
      {"a blank keeps the foreground in force", {' ', 4, 0}, "\x1b[9;8H \x1b[15B\r"},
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
  cellAt(next, 25, 80) = Cell{' ', 12, 0};
  EXPECT_EQ(updateTo(next), "");
  cellAt(next, 5, 5) = Cell{' ', 14, 1};
  EXPECT_EQ(updateTo(next), "\x1b[5;5H\x1b[44m \x1b[19B\r");
}

// Blanks show no foreground: a new colour for the text beside them sends only the text, and
// blanks that replace text are written in the colour in force.
TEST_F(TerminalDrawTest, BlanksNeedNotFollowTheColourOfTheTextBesideThem) {
  showBase();
  Screen next = baseScreen();
  for (int column = 8; column <= 11; ++column) cellAt(next, 9, column).fg = 4;
  EXPECT_EQ(updateTo(next), "\x1b[9;8H\x1b[31mMale\x1b[15B\r");
  for (int column = 1; column <= 4; ++column) cellAt(next, 9, column) = Cell{' ', 7, 0};
  EXPECT_EQ(updateTo(next), "\x1b[15A    \x1b[15B\r");
}

// Monochrome shows a reversed blank with its bold, so there a blank's foreground counts.
TEST_F(TerminalDrawTest, MonochromeBlanksCompareByTheirForegroundToo) {
  terminal = xtermLike(ColourMode::monochrome);
  showBase();
  Screen next = baseScreen();
  cellAt(next, 5, 5) = Cell{' ', 15, 1};
  EXPECT_EQ(updateTo(next), "\x1b[5;5H\x1b[1m\x1b[7m \x1b[19B\r");
  cellAt(next, 5, 5) = Cell{' ', 7, 1};
  EXPECT_EQ(updateTo(next), "\x1b[5;5H\x1b[m\x1b[7m \x1b[19B\r");
}

TEST_F(TerminalDrawTest, ARunOfBlanksIsErasedWhereThatIsShorter) {
  struct Case {
    const char* name;
    bool backgroundErase;
    ColourMode colours;
    std::string expected;
  };
  Screen base = baseScreen();
  putText(base, 9, 1, "Sex:   Male is the answer");
  putText(base, 9, 60, "X");
  Screen next = base;
  putText(next, 9, 5, std::string(21, ' '));
  const Case cases[] = {
      {"erase of characters", true, ColourMode::sixteen, "\x1b[9;8H\x1b[18X\x1b[15B\r"},
      {"without background erase the blanks are written", false, ColourMode::sixteen,
       "\x1b[9;8H" + std::string(18, ' ') + "\x1b[15B\r"},
      {"monochrome erases without background erase", false, ColourMode::monochrome,
       "\x1b[9;8H\x1b[18X\x1b[15B\r"},
  };
  for (const Case& c : cases) {
    terminal = xtermLike(c.colours);
    terminal.backgroundErase = c.backgroundErase;
    showBase(base);
    EXPECT_EQ(updateTo(next), c.expected) << c.name;
  }
}

TEST_F(TerminalDrawTest, BlanksToTheEndOfTheRowAreErasedToItsEnd) {
  showBase();
  Screen next = baseScreen();
  putText(next, 9, 1, "Sex:       ");
  EXPECT_EQ(updateTo(next), "\x1b[9;8H\x1b[K\x1b[15B\r");
  putText(next, 9, 1, "    ");
  EXPECT_EQ(updateTo(next), "\x1b[15A\x1b[K\x1b[15B") << "a whole row";
  // The erase would reach the columns of a wider terminal past the model's 80, which the
  // clear left black: a blue tail is erased only up to the model's end.
  putText(next, 9, 1, "Sex:   Male");
  putText(next, 9, 71, std::string(10, 'x'));
  showBase(next);
  putText(next, 9, 1, std::string(80, ' '), 7, 1);
  EXPECT_EQ(updateTo(next), "\x1b[15A\x1b[44m\x1b[80X\x1b[15B");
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

// Writing the terminal's bottom-right cell with automatic margins would scroll it: the
// shortest way the terminal has around that, or nothing where it has none.
TEST_F(TerminalDrawTest, TheBottomRightCellIsDrawnWithoutAScroll) {
  struct Case {
    const char* name;
    void (*adapt)(TerminalCapabilities&);
    std::string expected;
  };
  const Case cases[] = {
      {"insert of a character after writing it one column early", [](TerminalCapabilities&) {},
       "\x1b[25;79Hz\b\x1b[1@ \x1b[1A\r"},
      {"insert mode",
       [](TerminalCapabilities& t) {
         t.insertCharacters.clear();
         t.marginsOff.clear();
       },
       "\x1b[25;79Hz\b\x1b[4h \x1b[4l\x1b[1A\r"},
      {"one inserted blank with its padding",
       [](TerminalCapabilities& t) {
         t.insertCharacters.clear();
         t.insertModeOff.clear();
         t.insertCharacter = "\x1b[@";
         t.insertPadding = "~";
       },
       "\x1b[25;79Hz\b\x1b[@ ~\x1b[1A\r"},
      {"automatic margins turned off around it",
       [](TerminalCapabilities& t) {
         t.insertCharacters.clear();
         t.insertModeOff.clear();
       },
       "\x1b[25;80H\x1b[?7lz\x1b[?7h\x1b[24;1H"},
      {"no automatic margins", [](TerminalCapabilities& t) { t.automaticMargins = false; },
       "\x1b[25;80Hz\x1b[24;1H"},
      {"left out where the terminal has no way",
       [](TerminalCapabilities& t) {
         t.insertCharacters.clear();
         t.insertModeOff.clear();
         t.marginsOff.clear();
       },
       ""},
  };
  for (const Case& c : cases) {
    terminal = xtermLike(ColourMode::sixteen);
    c.adapt(terminal);
    showBase();
    Screen next = baseScreen();
    cellAt(next, 25, 80) = Cell{'z', 7, 0};
    EXPECT_EQ(updateTo(next), c.expected) << c.name;
  }
  // On a 24-row terminal the corner is the model's row 24, and row 25 is not drawn.
  terminal = xtermLike(ColourMode::sixteen);
  showBase(baseScreen(), 24);
  Screen next = baseScreen();
  cellAt(next, 24, 80) = Cell{'z', 12, 0};
  cellAt(next, 25, 1) = Cell{'q', 7, 0};
  EXPECT_EQ(updateTo(next, 24), "\x1b[78C\x1b[91mz\b\x1b[1@ \r");
}

TEST_F(TerminalDrawTest, ABlankBottomRightCellIsErased) {
  showBase();
  Screen next = baseScreen();
  cellAt(next, 25, 80) = Cell{' ', 7, 2};
  EXPECT_EQ(updateTo(next), "\x1b[25;80H\x1b[42m\x1b[1X\x1b[1A\r");
  cellAt(next, 25, 80) = Cell{' ', 7, 0};
  EXPECT_EQ(updateTo(next), "\x1b[25;80H\x1b[40m\x1b[K\x1b[1A\r");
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

// After the last column the cursor must be addressed: at 9600 baud a delay of 5 ms after the
// address is five pad characters.
TEST_F(TerminalDrawTest, MovesArePadded) {
  terminal.cursorAddress += "$<5>";
  terminal.padding.normalDelays = true;
  terminal.padding.baudRate = 9600;
  showBase();
  Screen next = baseScreen();
  putText(next, 3, 80, "x");
  EXPECT_EQ(updateTo(next), "\x1b[21A\x1b[79Cx\x1b[24;1H" + std::string(5, '\0'));
}

// Padding as curses' output does it: a delay ($<n>, tenths allowed, * per affected line,
// / mandatory) becomes pad characters only where the terminal needs delays, or where it is
// mandatory; at 9600 baud a millisecond is a little more than one pad character.
TEST(TerminalPadding, DelaysBecomePadCharactersOnlyWhereTheTerminalNeedsThem) {
  console::Padding needsDelays;
  needsDelays.normalDelays = true;
  needsDelays.baudRate = 9600;
  console::Padding flowControlled = needsDelays;
  flowControlled.normalDelays = false;
  console::Padding withoutPadCharacters = needsDelays;
  withoutPadCharacters.takesPadCharacters = false;
  console::Padding customPad = needsDelays;
  customPad.padCharacter = '\x7f';
  struct Case {
    const char* text;
    const console::Padding& padding;
    int affectedLines;
    std::string expected;
  };
  const Case cases[] = {
      {"\x1b[K$<3>", flowControlled, 1, "\x1b[K"},
      {"\x1b[K$<3>", needsDelays, 1, "\x1b[K" + std::string(3, '\0')},
      {"\x1b[H\x1b[J$<50>", needsDelays, 1, "\x1b[H\x1b[J" + std::string(53, '\0')},
      {"a$<10*>b", needsDelays, 4, "a" + std::string(42, '\0') + "b"},
      {"a$<2.5>b", needsDelays, 1, "a" + std::string(2, '\0') + "b"},
      {"a$<100/>b", flowControlled, 1, "a" + std::string(106, '\0') + "b"},
      {"a$<5/>b", withoutPadCharacters, 1, "ab"},
      {"a$<5>b", customPad, 1,
       "a\x7f\x7f\x7f\x7f\x7f"
       "b"},
      {"$5 and $<x> and $<5", needsDelays, 1, "$5 and $<x> and $<5"},
      {"a$$<5>b", needsDelays, 1, "a$$<5>b"},
      {"trailing $", needsDelays, 1, "trailing $"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(console::withPadding(c.text, c.padding, c.affectedLines), c.expected) << c.text;
}

// A terminfo string comes from outside, so its delays are bounded: each at 10 s (at 9600 baud
// 10,666 pad characters), also once multiplied by its lines, and a string's pad characters
// together at maxPadCharacters, however long the digits; the text around them is always kept.
TEST(TerminalPadding, DelaysFromOutsideAreBounded) {
  console::Padding at9600;
  at9600.normalDelays = true;
  at9600.baudRate = 9600;
  console::Padding at38400 = at9600;
  at38400.baudRate = 38400;
  console::Padding at115200 = at9600;
  at115200.baudRate = 115200;
  console::Padding at4000000 = at9600;
  at4000000.baudRate = 4'000'000;
  const std::string nines(200, '9');
  const auto pads = [](std::size_t count) { return std::string(count, '\0'); };
  const std::size_t atCap = 10'666;
  std::string tenLongDelays;
  for (int i = 0; i < 10; ++i) tenLongDelays += "$<10000/>x";
  struct Case {
    const char* name;
    std::string text;
    const console::Padding& padding;
    int affectedLines;
    std::string expected;
  };
  const Case cases[] = {
      {"a huge digit string", "a$<" + nines + "/>b", at9600, 1, "a" + pads(atCap) + "b"},
      {"huge decimals", "a$<5." + nines + ">b", at9600, 1, "a" + pads(5) + "b"},
      {"just below the cap", "$<9999.9/>", at9600, 1, pads(atCap - 1)},
      {"at the cap", "$<10000/>", at9600, 1, pads(atCap)},
      {"a tenth above the cap", "$<10000.1/>", at9600, 1, pads(atCap)},
      {"a millisecond above the cap", "$<10001/>", at9600, 1, pads(atCap)},
      {"per line on many lines", "a$<150*>b", at9600, 1000, "a" + pads(atCap) + "b"},
      {"per line twice on the most lines", "$<2**>", at9600, INT_MAX, pads(atCap)},
      {"per line on fewer than no lines", "a$<2*>b", at9600, INT_MIN, "ab"},
      {"the longest real delay at 115200 baud", "$<5000/>", at115200, 1, pads(64'000)},
      {"the cap at the fastest line", "$<10000/>b", at4000000, 1,
       pads(console::maxPadCharacters) + "b"},
      {"many long delays in one string", tenLongDelays, at38400, 1,
       pads(42'666) + "x" + pads(console::maxPadCharacters - 42'666) + "xxxxxxxxx"},
      {"a long unclosed delay is text", "a$<" + nines, at9600, 1, "a$<" + nines},
  };
  for (const Case& c : cases) {
    const std::string out = console::withPadding(c.text, c.padding, c.affectedLines);
    EXPECT_EQ(out.size(), c.expected.size()) << c.name;
    EXPECT_TRUE(out == c.expected) << c.name;
  }
}

// Which terminals need their delays, read from terminfo as curses decides it: only without
// flow control (xon), and from the padding speed (pb) on, at every speed where the entry names
// none. The entries are made here with tic.
TEST(TerminalPadding, DelaysAreNeededWithoutFlowControlFromThePaddingSpeedOn) {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("padding-entries-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::filesystem::path source = directory / "entries.src";
  std::ofstream(source) << "padnone|delays at every speed,\n\tcols#80, lines#24, el=\\E[K$<3>,\n"
                           "padfast|delays from 9600 baud,\n\tpb#9600, use=padnone,\n"
                           "padxon|flow control,\n\txon, use=padnone,\n";
  const std::string output = directory.string();
  const char* const argv[] = {"tic", "-o", output.c_str(), source.c_str(), nullptr};
  pid_t tic = 0;
  ASSERT_EQ(posix_spawnp(&tic, "tic", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(tic, &status, 0), tic);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  setenv("TERMINFO", output.c_str(), 1);
  for (const auto& [type, fromBaud] :
       {std::pair{"padnone", 0}, std::pair{"padfast", 9600}, std::pair{"padxon", -1}}) {
    int result = 0;
    ASSERT_EQ(setupterm(type, STDOUT_FILENO, &result), OK) << type;
    const console::Padding padding = console::readPadding();  // at standard output's speed
    EXPECT_EQ(padding.normalDelays, fromBaud >= 0 && padding.baudRate >= fromBaud) << type;
    del_curterm(cur_term);
  }
  unsetenv("TERMINFO");
  std::filesystem::remove_all(directory);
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
    EXPECT_EQ(decoded, text::glyphOf(value)) << byte;
    EXPECT_TRUE(decoded >= 0x20 && decoded != 0x7F) << byte;
    if (text::glyphOf(value) < 0x80) {
      EXPECT_EQ(ascii, unicode) << byte;
    }
  }
  EXPECT_EQ(console::glyphBytes(0x1B, false), "<");
  EXPECT_EQ(console::glyphBytes(0xC4, false), "-");
}

// A terminal emulator that the updates are played into; it counts the rows that scroll off
// its top.
class Emulator {
 public:
  explicit Emulator(int rows) : rows_(rows), vterm_(vterm_new(rows, console::screenColumns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.sb_pushline = [](int, const VTermScreenCell*, void* user) {
      ++static_cast<Emulator*>(user)->scrolledRows_;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vterm_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void play(const std::string& bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }
  int scrolledRows() const { return scrolledRows_; }

  // The first cell (1-based row and column) that does not show the model's cell, as text;
  // empty when every cell of the terminal's rows does, and the cursor is the model's.
  std::string firstDifference(const Screen& model, ColourMode colours) const {
    for (int row = 1; row <= std::min(rows_, console::screenRows); ++row)
      for (int column = 1; column <= console::screenColumns; ++column) {
        const std::string fault =
            cellFault(cellAt(model, row, column), shown(row, column), colours);
        if (!fault.empty())
          return fault + " at " + std::to_string(row) + "," + std::to_string(column);
      }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
    if (cursor.row + 1 != std::min(model.row, rows_) || cursor.col + 1 != model.column)
      return "the cursor at " + std::to_string(cursor.row + 1) + "," +
             std::to_string(cursor.col + 1);
    return {};
  }

 private:
  VTermScreenCell shown(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }

  static int indexOf(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
      return -1;
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
  }

  static std::string cellFault(const Cell& wanted, const VTermScreenCell& cell,
                               ColourMode colours) {
    constexpr int terminalColours[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const char32_t glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    if (glyph != text::glyphOf(wanted.ch)) return "another glyph";
    const bool blank = glyph == U' ';
    const bool bright = wanted.fg >= 8;
    const int foreground = indexOf(cell.fg, true);
    if (colours == ColourMode::monochrome) {
      if ((cell.attrs.reverse != 0) != (wanted.bg != 0)) return "reverse wrong";
      if ((!blank || wanted.bg != 0) && (cell.attrs.bold != 0) != bright) return "bold wrong";
      return {};
    }
    if (indexOf(cell.bg, false) != terminalColours[wanted.bg & 7]) return "another background";
    if (foreground < 0) return "the default foreground";
    if (blank) return {};
    const int base = terminalColours[wanted.fg & 7];
    if (colours == ColourMode::sixteen && foreground != base + (bright ? 8 : 0))
      return "another foreground";
    if (colours == ColourMode::eightAndBold &&
        (foreground != base || (cell.attrs.bold != 0) != bright))
      return "another foreground";
    return {};
  }

  int rows_;
  VTerm* vterm_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int scrolledRows_ = 0;
};

// Screens of text in runs of random colours and backgrounds over blanks in random unseen
// foregrounds, often cleared, sometimes with the bottom-right cells written; the same each run.
class ScreenMaker {
 public:
  Screen next() {
    if (chance(4)) screen_ = Screen{};
    const int changes = pick(1, 12);
    for (int change = 0; change < changes; ++change) {
      const int row = pick(1, console::screenRows);
      const int column = pick(1, console::screenColumns);
      const int length = pick(1, console::screenColumns - column + 1);
      const auto fg = static_cast<std::uint8_t>(pick(0, 15));
      const auto bg = static_cast<std::uint8_t>(chance(3) ? pick(1, 7) : 0);
      const bool blanks = chance(3);
      for (int i = 0; i < length; ++i) {
        auto ch = static_cast<std::uint8_t>(blanks ? ' ' : pick(0, 255));
        if (!blanks && chance(4)) ch = ' ';
        cellAt(screen_, row, column + i) =
            Cell{ch, blanks ? static_cast<std::uint8_t>(pick(0, 15)) : fg, bg};
      }
    }
    if (chance(3)) cellAt(screen_, 25, 80) = Cell{static_cast<std::uint8_t>(pick(33, 126)), 14, 1};
    if (chance(3)) cellAt(screen_, 24, 80) = Cell{'#', 12, 0};
    screen_.row = pick(1, console::screenRows);
    screen_.column = pick(1, console::screenColumns);
    return screen_;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int oneIn) { return pick(1, oneIn) == 1; }

  std::mt19937 random_{20260101};
  Screen screen_;
};

// The capabilities of a terminal type from the terminfo database.
TerminalCapabilities capabilitiesOf(const char* type) {
  int result = 0;
  if (setupterm(type, STDOUT_FILENO, &result) != OK) return {};
  TerminalCapabilities capabilities = console::readTerminalCapabilities(true);
  del_curterm(cur_term);
  return capabilities;
}

// The erases of a terminal: to the end of the row, and of 1 to 80 characters.
std::vector<std::string> erasesOf(const TerminalCapabilities& terminal) {
  std::vector<std::string> erases;
  if (!terminal.eraseToRowEnd.empty()) erases.push_back(terminal.eraseToRowEnd);
  for (int count = 1; count <= console::screenColumns && !terminal.eraseCharacters.empty(); ++count)
    erases.push_back(console::parameterised(terminal.eraseCharacters, count));
  return erases;
}

class EmulatedTerminal : public testing::TestWithParam<const char*> {};

// Played into an emulator, the bytes show every cell of the model in its PC colours (the
// foreground of a blank aside), after a clear and after each of a run of changes, and never
// scroll the screen; the same on a terminal of 24 rows and one of 25. The emulator erases in
// the colour in force whatever the terminal type says, so for a colour terminal without that
// the test looks for erases in the updates instead: there they would leave its default colours.
TEST_P(EmulatedTerminal, ShowsEveryCellOfTheModel) {
  const TerminalCapabilities terminal = capabilitiesOf(GetParam());
  ASSERT_FALSE(terminal.cursorAddress.empty()) << "no terminfo entry for " << GetParam();
  const bool erasesLeaveDefaultColours =
      terminal.colours != ColourMode::monochrome && !terminal.backgroundErase;
  const std::vector<std::string> erases = erasesOf(terminal);
  for (const int rows : {25, 24}) {
    Emulator emulator(rows);
    TerminalShown shown;
    ScreenMaker maker;
    for (int step = 0; step < 300; ++step) {
      const Screen model = maker.next();
      std::string clear;
      if (step % 50 == 0) console::appendClear(clear, shown, terminal);
      std::string out;
      console::appendUpdate(out, shown, model, terminal, rows);
      for (const std::string& erase : erases)
        ASSERT_FALSE(erasesLeaveDefaultColours && out.find(erase) != std::string::npos)
            << GetParam() << " erases without taking the colour in force";
      emulator.play(clear + out);
      ASSERT_EQ(emulator.firstDifference(model, terminal.colours), "")
          << GetParam() << ", " << rows << " rows, step " << step;
      ASSERT_EQ(emulator.scrolledRows(), 0) << GetParam() << ", " << rows << " rows";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, EmulatedTerminal,
                         testing::Values("xterm-256color", "xterm", "screen", "tmux-256color",
                                         "linux", "vt100", "vt220", "ansi"),
                         [](const testing::TestParamInfo<const char*>& type) {
                           std::string name = type.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
