#include "command_line.h"
#include "console.h"
#include "program.h"

namespace console {

int runFromCommandLine(int argc, char** argv, const ProgramCommandLine& program,
                       int (*interactive)()) {
  const ParsedCommandLine parsed = parseCommandLine(argc, argv, program);
  if (parsed.status) return *parsed.status;
  if (parsed.subcommand) return runSubcommand(program, *parsed.subcommand, parsed.choice);
  state().chosenGameDirectory = parsed.choice.gameDirectory;
  state().keptGenerations = parsed.choice.keep;
  return runInTerminal(program.info, interactive);
}

}  // namespace console
