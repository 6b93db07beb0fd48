/*
 * Passes the arguments on; the runner's result becomes the exit status.
 */
#include "command_line.h"
#include "ordmon.h"
#include "ordmon_cli.h"

int main(int argc, char** argv) {
  return cli::runFromCommandLine(argc, argv, ordmon::commandLine, ordmon::runOrdmon);
}
