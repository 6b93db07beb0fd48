#include <cstdio>
#include <string_view>

#include "program.h"

namespace console {

int runFromCommandLine(int argc, char** argv, const ProgramInfo& info, int (*program)()) {
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      std::fputs(info.usage, stdout);
      return 0;
    }
    if (argc == 2 && argument == "--version") {
      std::printf("%s\n", info.version);
      return 0;
    }
    std::fprintf(stderr, "%s: unknown argument \"%s\" (try %s --help)\n", info.name, argv[1],
                 info.name);
    return programUsageStatus;
  }
  return runInTerminal(info, program);
}

}  // namespace console
