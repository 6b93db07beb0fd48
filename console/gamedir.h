// The one setting: the first line of info.dat in the current directory.
#pragma once

#include <string>

namespace console {

// The game directory text, put unchanged in front of every data file name; the directory
// chosen on the command line (--game) when there is one, without reading info.dat.
std::string readGameDirectory();  // throws FatalError

}  // namespace console
