/*
 * Turns the parsed command line into an immediate exit status, a subcommand or the interactive
 * program.
 */
#include "command_line.h"
#include "console.h"
#include "program.h"

namespace console {

int runFromCommandLine(int argc, char** argv, const ProgramCommandLine& program,
                       int (*interactive)()) {
  const ParsedCommandLine parsed = parseCommandLine(argc, argv, program);
  if (parsed.status) return *parsed.status;
  state().keptGenerations = parsed.choice.keep;  // for the starts and for set
  if (parsed.subcommand) return runSubcommand(program, *parsed.subcommand, parsed.choice);
  // Must be set before the program runs, because readGameDirectory prefers it to info.dat.
  state().chosenGameDirectory = parsed.choice.gameDirectory;
  return runInTerminal(program.info, interactive);
}

}  // namespace console
