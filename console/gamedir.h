// The one setting: the first line of info.dat in the current directory.
#pragma once

#include <string>

namespace console {

// The game directory text, put unchanged in front of every data file name.
std::string readGameDirectory();  // throws FatalError

}  // namespace console
