// A generation's manifest is read back only exactly as it was written: every line checked, the
// kind one of those a run makes, the files the program's own, each once and in its order.
#include "generation_manifest.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

// Both tests use one program with three files. The first sends a manifest of each kind but unknown
// through manifestBytes and parseManifest and compares the result; the second gives the parser
// texts it must refuse. The names stand in the program's order, not in that of their text:
// monsters.10 sorts before monsters.2 as text, so a parser that went by text would let the
// out-of-order case through.
constexpr std::array<std::string_view, 3> names{"monsters.1", "monsters.2", "monsters.10"};
constexpr storage::ProgramFiles program{"ordmon", names};

TEST(GenerationManifestTest, WhatIsWrittenReadsBackAsItWas) {
  for (const storage::KindName& kind : storage::kindNames) {
    // The parser has to refuse this kind, as a case below checks, so it has no round trip to make.
    if (kind.kind == storage::GenerationKind::unknown) continue;
    // Without monsters.2 the list has a gap, which is allowed as long as the rest keep their
    // order.
    const storage::Manifest manifest{kind.kind, {"monsters.1", "monsters.10"}};
    const std::string bytes = storage::manifestBytes(program, manifest);
    EXPECT_LE(bytes.size(), storage::maxManifestSize);
    const auto read = storage::parseManifest(bytes, program);
    ASSERT_TRUE(read) << bytes;
    EXPECT_EQ(read->kind, kind.kind);
    EXPECT_EQ(read->files, manifest.files);
  }
  // The round trip would still pass if writer and parser changed their format together, so the
  // exact text is pinned here.
  EXPECT_EQ(
      storage::manifestBytes(program, {storage::GenerationKind::beforeRestore, {"monsters.2"}}),
      "ordwick-generation 1\nprogram ordmon\nkind before-restore\nfile monsters.2\n");
  EXPECT_EQ(storage::manifestName(program), ".ordmon-manifest");
}

TEST(GenerationManifestTest, AnythingElseIsNoManifest) {
  // Complete by itself, as the last check shows, so a case that appends to it is refused for what
  // it appends.
  const std::string head = "ordwick-generation 1\nprogram ordmon\nkind set\n";
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"no line end at the end", head + "file monsters.1"},
      {"another version", "ordwick-generation 2\nprogram ordmon\nkind set\n"},
      {"another program's", "ordwick-generation 1\nprogram ordedit\nkind set\n"},
      {"a kind no run makes", "ordwick-generation 1\nprogram ordmon\nkind unknown\n"},
      {"a kind of no name", "ordwick-generation 1\nprogram ordmon\nkind nightly\n"},
      {"no kind", "ordwick-generation 1\nprogram ordmon\n"},
      {"a file not the program's", head + "file namelist.dat\n"},
      {"a file outside the game", head + "file ../../etc/passwd\n"},
      {"a file twice", head + "file monsters.1\nfile monsters.1\n"},
      {"files out of order", head + "file monsters.10\nfile monsters.2\n"},
      {"a line of another key", head + "size 12\n"},
      {"an empty line", head + "\n"},
      {"a carriage return", "ordwick-generation 1\r\nprogram ordmon\r\nkind set\r\n"},
      {"a NUL in a name", head + "file monsters.1" + std::string(1, '\0') + "\n"},
      {"larger than any manifest", head + std::string(storage::maxManifestSize, '#') + "\n"},
  };
  for (const auto& [what, bytes] : cases)
    EXPECT_FALSE(storage::parseManifest(bytes, program)) << what;
  EXPECT_TRUE(storage::parseManifest(head, program));  // a run that found none of the files
}

}  // namespace
