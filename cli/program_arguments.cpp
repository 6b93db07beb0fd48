/*
 * Parses the command line and returns at once if that already gave an exit status; otherwise
 * stores the backup limits in the console state, then runs the named subcommand or, without one,
 * the interactive program.
 */
#include "command_line.h"
#include "console.h"
#include "program.h"

namespace cli {

int runFromCommandLine(int argc, char** argv, const ProgramCommandLine& program,
                       int (*interactive)()) {
  const ParsedCommandLine parsed = parseCommandLine(argc, argv, program);
  if (parsed.status) return *parsed.status;
  console::state().keptGenerations = parsed.choice.keep;  // for the starts
  console::state().keptGenerationDays = parsed.choice.keepDays;
  if (parsed.subcommand) return runSubcommand(program, *parsed.subcommand, parsed.choice);
  console::state().chosenGameDirectory = parsed.choice.gameDirectory;
  return console::runInTerminal(program.info, interactive);
}

}  // namespace cli
