// The one setting: the first line of info.dat in the current directory.
#pragma once

#include <optional>
#include <string>

namespace storage {

// The game directory text, put unchanged in front of every data file name; the directory
// chosen on the command line (--game) when there is one, without reading info.dat.
std::string readGameDirectory(const std::optional<std::string>& chosen);  // throws base::FatalError

}  // namespace storage
