// Operating-system commands. Only "copy SRC DST" is known; it is carried out in-process as
// an exact, atomic copy, and no shell is ever started.
#pragma once

#include <string_view>

namespace console {

// Runs the command line, showing any problem on the console; never fails the program.
void runCommand(std::string_view commandLine);

}  // namespace console
