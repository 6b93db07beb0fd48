// Terminal bytes in, PC key texts out: one table of byte strings, each with the keys it gives
// and how many of its bytes are left for later (the start of a sequence not complete yet).
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using console::decodeKeys;
using console::TypedEncoding;

std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

const std::string escape = "\x1b";
const std::string home = scan(0x47);
const std::string up = scan(0x48);
const std::string pageUp = scan(0x49);
const std::string left = scan(0x4B);
const std::string centre = scan(0x4C);
const std::string right = scan(0x4D);
const std::string end = scan(0x4F);
const std::string down = scan(0x50);
const std::string pageDown = scan(0x51);
const std::string insert = scan(0x52);
const std::string deleteKey = scan(0x53);
std::string f(int number) {
  return scan(number <= 10 ? 0x3A + number : 0x85 + number - 11);
}

struct Case {
  std::string bytes;
  std::vector<std::string> keys;
  std::size_t left = 0;  // bytes not used yet
  bool nothingFollows = false;
};

// Byte strings written as C strings: a sequence is spelled out with its ESC.
std::string printable(const std::string& bytes) {
  std::string text;
  for (unsigned char byte : bytes) {
    if (byte == 0x1B) {
      text += "ESC ";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X ", byte);
      text += hex;
    } else {
      text += static_cast<char>(byte);
      text += ' ';
    }
  }
  return text;
}

void expectCases(const std::vector<Case>& cases, TypedEncoding encoding) {
  for (const Case& c : cases) {
    const auto decoded = decodeKeys(c.bytes, encoding, c.nothingFollows);
    EXPECT_EQ(decoded.keys, c.keys)
        << printable(c.bytes) << (c.nothingFollows ? " (nothing follows)" : "");
    EXPECT_EQ(c.bytes.size() - decoded.used, c.left) << printable(c.bytes);
  }
}

TEST(KeyDecoder, EveryEncodingOfAKeyGivesItsPcKeyText) {
  expectCases(
      {
          // Home and End in all their forms, and with modifiers as the plain key.
          {"\x1b[H", {home}},
          {"\x1bOH", {home}},
          {"\x1b[1~", {home}},
          {"\x1b[7~", {home}},
          {"\x1b[1;5H", {home}},
          {"\x1b[1;2~", {home}},
          {"\x1b[7$", {home}},
          {"\x1b[F", {end}},
          {"\x1bOF", {end}},
          {"\x1b[4~", {end}},
          {"\x1b[8~", {end}},
          {"\x1b[1;2F", {end}},
          {"\x1b[8^", {end}},
          // Insert, Delete, PgUp, PgDn.
          {"\x1b[2~", {insert}},
          {"\x1b[3~", {deleteKey}},
          {"\x1b[3;2~", {deleteKey}},
          {"\x1b[3;5~", {deleteKey}},
          {"\x1b[3$", {deleteKey}},
          {"\x1b[5~", {pageUp}},
          {"\x1b[6~", {pageDown}},
          {"\x1b[6;3~", {pageDown}},
          // Arrows: normal and keypad-transmit mode, modified, rxvt's shifted and ctrl forms.
          {"\x1b[A\x1b[B\x1b[C\x1b[D", {up, down, right, left}},
          {"\x1bOA\x1bOB\x1bOC\x1bOD", {up, down, right, left}},
          {"\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[5D", {up, down, right, left}},
          {"\x1b[a\x1bOd", {up, left}},
          // F1-F12: xterm, vt220, the Linux console, with modifiers.
          {"\x1bOP\x1bOQ\x1bOR\x1bOS", {f(1), f(2), f(3), f(4)}},
          {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {f(1), f(2), f(3), f(4), f(5)}},
          {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {f(1), f(2), f(3), f(4), f(5)}},
          {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {f(6), f(7), f(8), f(9), f(10)}},
          {"\x1b[23~\x1b[24~", {f(11), f(12)}},
          {"\x1b[1;2P\x1bO5Q\x1b[15;5~\x1b[24;2~", {f(1), f(2), f(5), f(12)}},
          // The keypad: 5 without Num Lock, application mode digits, Enter and operators.
          {"\x1b[G\x1b[E\x1bOE", {centre, centre, centre}},
          {"\x1bOp\x1bOy\x1bOM\x1bOk\x1bOm\x1bOn", {"0", "9", "\r", "+", "-", "."}},
          {"\x1b[Z", {scan(0x0F)}},
          // Keys with a character.
          {"\r", {"\r"}},
          {"\n", {"\r"}},
          {"\r\n", {"\r", "\r"}},
          {"\b", {"\b"}},
          {"\x7f", {"\b"}},
          {"\t", {"\t"}},
          {"\x03", {"\x03"}},
          {"\x1c\x1a", {"\x1c", "\x1a"}},
          {std::string(1, '\0'), {}},
          {"aZ`~ ", {"a", "Z", "`", "~", " "}},
      },
      TypedEncoding::utf8);
}

TEST(KeyDecoder, EscapeAloneAfterTheWaitAndEscapeBeforeACharacter) {
  expectCases(
      {
          {"\x1b", {}, 1},
          {"\x1b", {escape}, 0, true},
          {"a\x1b", {"a"}, 1},
          {"\x1b\x1b", {escape}, 1},
          {"\x1b\x1b", {escape, escape}, 0, true},
          {"\x1bx", {escape, "x"}},
          {"\x1b[", {}, 2},
          {"\x1b[", {escape, "["}, 0, true},
          {"\x1bO", {escape, "O"}, 0, true},
          {"\x1b\r", {escape, "\r"}},
          {"\x1b\x1b[A", {escape, up}},
          {"\x1b\xc3\xa9", {escape, "\x82"}},
          {"\x1b[\r", {escape, "[", "\r"}},
      },
      TypedEncoding::utf8);
}

// Today's fault at the edit screen's prompt: ESC [ 1 ~ under a TERM whose Home is ESC O H gave
// the keys [, 1 and ~, and 1 toggled a status flag.
TEST(KeyDecoder, AnUnknownOrUnfinishedSequenceNeverBecomesKeys) {
  expectCases(
      {
          {"\x1b[1~", {home}},
          {"\x1b[99~1", {"1"}},
          {"\x1b[4;7;9~", {end}},
          {"\x1b[200~", {}},
          {"\x1b[?1;2c", {}},
          {"\x1b[<0;12;5M", {}},
          {"\x1b[1;2;3X4", {"4"}},
          {"\x1bO5z", {}},
          {"\x1b[[Z", {}},
          {"\x1b[1", {}, 3},
          {"\x1b[1;", {}, 4},
          {"\x1b[[", {}, 3},
          {"\x1bO", {}, 2},
          {"x\x1b[3;2", {"x"}, 5},
          {"\x1b[1", {}, 0, true},
          {"\x1b[15;5", {}, 0, true},
          {"\x1b[[", {}, 0, true},
          // A byte that cannot belong cuts the sequence short; what came before is swallowed.
          {"\x1b[1\r", {"\r"}},
          {"\x1b[12\x1b[A", {up}},
          {"\x1b[[\x01", {"\x01"}},
          {"\x1b[1\xc3\xa9", {"\x82"}},
          // '$' ends only rxvt's numbered keys; elsewhere it is an intermediate byte.
          {"\x1b[3$a", {deleteKey, "a"}},
          {"\x1b[?1$y", {}},
          {"\x1b[$", {}, 3},
      },
      TypedEncoding::utf8);
}

TEST(KeyDecoder, Utf8CharactersGiveTheirCp437Byte) {
  expectCases(
      {
          {"\xc3\xa9", {"\x82"}},
          {"\xc3\x87", {"\x80"}},
          {"\xe2\x96\x91", {"\xb0"}},
          {"a\xe2\x82\xac"
           "b",
           {"a", "b"}},  // the euro sign is not in CP437
          {"\xe6\x97\xa5", {}},
          {"\xf0\x9f\x98\x80", {}},
          {"\xc3", {}, 1},
          {"\xe2\x96", {}, 2},
          {"\xe2\x96", {}, 0, true},
          // Broken and overlong forms are dropped up to the byte that does not fit.
          {"\xff\xfe", {}},
          {"\x80"
           "a",
           {"a"}},
          {"\xc0\xaf", {}},
          {"\xe0\x80\xaf", {}},
          {"\xed\xa0\x80", {}},
          {"\xc3"
           "a",
           {"a"}},
          {"\xe2\x96"
           "a",
           {"a"}},
          {"\xc3\x1b[A", {up}},
      },
      TypedEncoding::utf8);
}

// Outside a UTF-8 locale characters are decoded by the locale: the C locale has none beyond
// ASCII, so such bytes are dropped; a UTF-8 locale decodes as UTF-8 does.
TEST(KeyDecoder, OtherEncodingsAreDecodedByTheLocale) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  expectCases({{"\xe9"
                "a\xc3\xa9",
                {"a"}},
               {"\x1b[H", {home}}},
              TypedEncoding::locale);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
    expectCases({{"\xc3\xa9", {"\x82"}}, {"\xc3", {}, 1}, {"\xc3", {}, 0, true}},
                TypedEncoding::locale);
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

// Bytes that arrive in pieces give the same keys as when they come at once.
TEST(KeyDecoder, ASequenceSplitAcrossReadsGivesTheSameKeys) {
  const std::string bytes = "a\x1b[1;5H\xc3\xa9\x1b[[B\x1bOP\x1b[3~\x1b[99~z";
  const auto whole = decodeKeys(bytes, TypedEncoding::utf8, false);
  ASSERT_EQ(whole.used, bytes.size());
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    const std::string first = bytes.substr(0, split);
    auto keys = decodeKeys(first, TypedEncoding::utf8, false);
    const std::string rest = first.substr(keys.used) + bytes.substr(split);
    const auto more = decodeKeys(rest, TypedEncoding::utf8, false);
    keys.keys.insert(keys.keys.end(), more.keys.begin(), more.keys.end());
    EXPECT_EQ(keys.keys, whole.keys) << "split at " << split;
  }
}

}  // namespace
