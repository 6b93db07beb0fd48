// Names that carry terminal controls, in the data files and typed at the prompts, with the
// real programs in a pseudo-terminal: ESC with CSI and OSC sequences (window title,
// clipboard), their 8-bit forms, BEL, CR, backspace, 0x1A and bytes 0x80-0xFF. The bytes the
// programs send to the terminal hold none of those controls raw, only valid UTF-8 without C1
// controls; the screen shows each byte's glyph; a save keeps every byte of the other names.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "pty_harness.h"
#include "session.h"

namespace {

using namespace std::string_literals;

// The controls a name could smuggle to the terminal, none of which the programs' own output
// uses.
const std::string_view smuggled[] = {"\x1b]", "\x07", "\x1b[5n", "\x1b[21t", "\x1a"};

// Why the output is not clean, or empty: a smuggled control, a byte that is not UTF-8, or a
// C1 control (U+0080-U+009F, which some terminals take as CSI or OSC).
std::string outputFault(const std::string& output) {
  for (std::string_view control : smuggled)
    if (output.find(control) != std::string::npos)
      return "raw control " + std::to_string(static_cast<int>(control.back())) + " in the output";
  for (std::size_t i = 0; i < output.size();) {
    const auto lead = static_cast<std::uint8_t>(output[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || i + length > output.size()))
      return "a byte that is not UTF-8 at " + std::to_string(i);
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(output[i + k]);
      if ((next & 0xC0) != 0x80) return "a broken UTF-8 sequence at " + std::to_string(i);
      code = (code << 6) | (next & 0x3F);
    }
    if (code >= 0x80 && code <= 0x9F) return "a C1 control at " + std::to_string(i);
    i += length;
  }
  return "";
}

std::string record(const std::string& alias, const std::string& guard) {
  std::string bytes = alias;
  bytes.resize(15, ' ');
  bytes += " 100     ";
  bytes.resize(55, ' ');
  bytes += '|';  // the status string's end, which a save always writes
  bytes.resize(86, ' ');
  bytes += " 53";  // fights that load as they are stored
  bytes.resize(92, ' ');
  bytes += guard;
  bytes.resize(238, ' ');
  return bytes + "  ";
}

const std::string titleAlias = "\x1b[5nTitle";
const std::string nameList = "Evil\x1b]0;PWNED\x07One ~" + titleAlias +
                             "\r\n"
                             "Clip\x1b]52;c;UFdO\x07 ~Bel\x07\x08"
                             "Bs\r\n"
                             "High\x80\x9b\xff\xe9 ~\x9d"
                             "0;X\x9c\r\n"
                             "Plain Person ~Plain\r\n";
// Guard names with CR, 0x1A, backspace, BEL and a CSI query: players.dat is not read by the
// item rules, so every byte of a field is a character. A record whose alias starts with a
// control or a byte above 128 ends a search for a later one, so the plain player comes first.
const std::string players = record("Plain", "Rex") +
                            record(
                                "Bel\x07\x08"
                                "Bs",
                                "\x9b"
                                "5n") +
                            record(titleAlias, "\r\x1a\x08\x07\x1b[21t") +
                            record(
                                "\x9d"
                                "0;X\x9c",
                                "\x80\xff");

const std::string levelOne =
    " 3 \r\n\x1b]0;PWNED\x07\r\n\x9b"
    "5n\xff\x80\r\nBel\x07"
    "Bs\x08\r\n";

e2e::Launch launchIn(const test_support::GameDirectory& game, const char* program) {
  e2e::Launch launch;
  launch.program = program;
  launch.directory = game.root();
  return launch;
}

TEST(HostileNamesTest, OrdeditShowsGlyphsSendsNoControlAndKeepsTheBytes) {
  test_support::GameDirectory game;
  game.write("namelist.dat", nameList);
  game.write("players.dat", players);
  e2e::PtySession session(launchIn(game, ORDEDIT_PATH));
  ASSERT_TRUE(session.waitForScreenText("Press any key"));
  session.sendBytes(" ");
  ASSERT_TRUE(session.waitForScreenText("What is the number")) << session.screenText();
  // ESC is the arrow, BEL the bullet, backspace the inverse bullet; 0x9B is the cent sign.
  EXPECT_TRUE(session.screenContains("Evil\u2190]0;PWNED\u2022One")) << session.screenText();
  EXPECT_TRUE(session.screenContains("Bel\u2022\u25d8Bs")) << session.screenText();
  EXPECT_TRUE(session.screenContains("High\u00c7\u00a2")) << session.screenText();

  // The first player's edit screen shows its guard name's controls as glyphs too; the alias
  // typed for the last one keeps its e-acute (CP437 0x82) and loses the BEL it cannot hold.
  session.sendBytes("1\r");
  ASSERT_TRUE(session.waitForScreenText("G(u)ard name:")) << session.screenText();
  EXPECT_TRUE(session.screenContains("\u266a\u2192\u25d8\u2022\u2190[21t")) << session.screenText();
  session.sendBytes("q");
  session.sendBytes("n\r");
  ASSERT_TRUE(session.waitForScreenText("What is the number"));
  session.sendBytes("4\r");
  ASSERT_TRUE(session.waitForScreenText("(A)lias: Plain")) << session.screenText();
  session.sendBytes("a");
  session.sendBytes("Pl\xc3\xa9\x07n\r");
  ASSERT_TRUE(session.waitForScreenText("(A)lias: Pl\u00e9n")) << session.screenText();
  session.sendBytes("q");
  session.sendBytes("y\r");
  ASSERT_TRUE(session.waitUntil([&] { return game.read("players.dat") != players; }));
  // The list drops keys typed ahead while it draws: answer once it asks.
  ASSERT_TRUE(session.waitForScreenText("What is the number")) << session.screenText();
  session.sendBytes("0\r");
  ASSERT_TRUE(session.waitForExit());

  EXPECT_EQ(outputFault(session.output()), "");
  std::string renamed = nameList;
  renamed.replace(renamed.rfind("~Plain"), 6, "~Pl\x82n");
  EXPECT_EQ(game.read("namelist.dat"), renamed);
  std::string saved = players;
  saved.replace(0, 5, "Pl\x82n ");
  EXPECT_EQ(game.read("players.dat"), saved);
}

TEST(HostileNamesTest, OrdmonShowsGlyphsSendsNoControlAndKeepsTheBytes) {
  test_support::GameDirectory game;
  game.write("monsters.1", levelOne);
  for (int level = 2; level <= 12; ++level)
    game.write("monsters." + std::to_string(level), " 1 \r\nRat\r\n");
  e2e::PtySession session(launchIn(game, ORDMON_PATH));
  ASSERT_TRUE(session.waitForScreenText("Press any key"));
  session.sendBytes(" ");
  ASSERT_TRUE(session.waitForText(24, "Ord Mon 1.0")) << session.screenText();
  EXPECT_TRUE(session.screenContains("\u2190]0;PWNED\u2022")) << session.screenText();
  EXPECT_TRUE(session.screenContains("\u00a25n")) << session.screenText();
  EXPECT_TRUE(session.screenContains("Bel\u2022Bs\u25d8")) << session.screenText();

  // Typed: the BEL, the ESC of an OSC sequence and the arrow glyph (0x1A) are not stored.
  session.sendBytes("a");
  ASSERT_TRUE(session.waitForText(24, "What is the new monsters name (enter to cancel)?"));
  session.sendBytes("Caf\xc3\xa9\x07\xe2\x86\x92\r");
  ASSERT_TRUE(session.waitForScreenText(" 4   Caf\u00e9")) << session.screenText();
  session.sendBytes("s");
  const std::string expected =
      " 4 \r\n\x1b]0;PWNED\x07\r\n\x9b"
      "5n\xff\x80\r\nBel\x07"
      "Bs\x08\r\nCaf\x82\r\n";
  ASSERT_TRUE(session.waitUntil([&] { return game.read("monsters.1") == expected; }))
      << game.read("monsters.1");
  session.sendBytes("q");
  ASSERT_TRUE(session.waitForText(24, "Do you wish to save changes (y/n)?"));
  session.sendBytes("n\r");
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(outputFault(session.output()), "");
  EXPECT_EQ(game.read("monsters.1a"), levelOne);
}

// A game directory whose name carries a window-title sequence: the fatal stop names a file in
// it, on the screen and again on standard error once the terminal is given back. Both show the
// glyphs (or their ASCII stand-ins outside a UTF-8 locale); no control reaches the terminal raw.
TEST(HostileNamesTest, TheStopReportOnStandardErrorShowsGlyphs) {
  struct Case {
    const char* lang;
    const char* shownName;
  };
  const Case cases[] = {{"C.UTF-8", "\u2190]0;PWNED\u2022/namelist.dat"},
                        {"C", "<]0;PWNED./namelist.dat"}};
  for (const Case& c : cases) {
    test_support::GameDirectory game;
    std::ofstream(game.root() / "info.dat", std::ios::binary | std::ios::trunc)
        << "\x1b]0;PWNED\x07/\r\n";
    e2e::Launch launch = launchIn(game, ORDEDIT_PATH);
    launch.lang = c.lang;
    e2e::PtySession session(launch);
    ASSERT_TRUE(session.waitForScreenText("Press any key")) << c.lang;
    session.sendBytes(" ");
    ASSERT_TRUE(session.waitForScreenText("Hit any key to return to system"))
        << c.lang << session.screenText();
    ASSERT_TRUE(session.sendUntil(" ", [&] { return !session.running(); })) << c.lang;
    const auto status = session.waitForExit();
    ASSERT_TRUE(status) << c.lang;
    EXPECT_EQ(status->code, 1) << c.lang;
    // The normal screen holds only what came after the terminal was given back.
    EXPECT_FALSE(session.alternateScreen()) << c.lang;
    EXPECT_TRUE(session.screenContains(" in module ORDEDIT at address ")) << session.screenText();
    EXPECT_TRUE(session.screenContains(c.shownName)) << c.lang << "\n" << session.screenText();
    EXPECT_EQ(outputFault(session.output()), "") << c.lang;
  }
}

}  // namespace
