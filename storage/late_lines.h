// A file kept open while it is replaced, so that what another writer (the game) appends to it
// meanwhile can still be read after the new file has taken its name.
#pragma once

#include <string>
#include <string_view>

#include "game_directory.h"

namespace storage {

struct OpenOldFile {
  std::string path;
  std::string where;
  int fd = -1;        // -1 when there is no file
  std::string bytes;  // read so far
  OpenOldFile() = default;
  OpenOldFile(const OpenOldFile&) = delete;
  OpenOldFile& operator=(const OpenOldFile&) = delete;
  ~OpenOldFile();
};

// Opens the data file (a missing one gives fd -1) and reads it whole, waiting for a line that
// is still being written. Throws base::FatalError.
void openOldFile(OpenOldFile& file, const GameDirectory& game, std::string_view name,
                 const std::string& where);

// After the rename: a writer that opened the old file just before it still writes its line
// there, a moment later (longer on a busy machine). The old file is read until it has stayed
// the same for 50 ms; gives what was added.
std::string readUntilQuiet(OpenOldFile& file);

}  // namespace storage
