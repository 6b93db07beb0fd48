// What a backup generation says of itself: the kind of run that made it, the program, and the
// files the run meant to keep (the program's files that were in the game directory then). It
// is a small text file in the generation, written and synced with the copies before the
// generation takes its name:
//
//   ordwick-generation 1
//   program ordedit
//   kind set
//   file namelist.dat
//   file players.dat
//
// It lies on shared ground, where another operator may plant or change it: it is read back
// only as written, every line checked, and one that does not read so makes its generation one
// of unknown kind (as are the generations made before there were manifests).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_directory.h"

namespace storage {

enum class GenerationKind {
  unknown,        // no manifest, or one that does not read
  start,          // a start of a screen
  set,            // the set subcommand, before its save
  import,         // the import subcommand, before its save
  beforeRestore,  // the files as they were before a restore put a generation back
  undo,           // the undo subcommand, before its save
};

struct KindName {
  GenerationKind kind;
  std::string_view name;
};

inline constexpr std::array<KindName, 6> kindNames{{
    {GenerationKind::unknown, "unknown"},
    {GenerationKind::start, "start"},
    {GenerationKind::set, "set"},
    {GenerationKind::import, "import"},
    {GenerationKind::beforeRestore, "before-restore"},
    {GenerationKind::undo, "undo"},
}};

std::string_view kindName(GenerationKind kind);

struct Manifest {
  GenerationKind kind = GenerationKind::unknown;
  std::vector<std::string> files;  // in the order of the program's list
};

// No manifest is larger; a file at its name that is larger is none.
inline constexpr std::size_t maxManifestSize = 1024;

// Its name in a generation, one for each program: ".ordedit-manifest".
std::string manifestName(const ProgramFiles& program);

std::string manifestBytes(const ProgramFiles& program, const Manifest& manifest);

// The manifest of `program` that `bytes` hold, or nothing unless they are exactly as
// manifestBytes writes one: the program's name, a kind other than unknown, and files of the
// program's, each once and in its order.
std::optional<Manifest> parseManifest(std::string_view bytes, const ProgramFiles& program);

}  // namespace storage
