/*
 * Passes the arguments on, along with ORDEDIT's command line and screen program.
 */
#include "command_line.h"
#include "ordedit.h"
#include "ordedit_cli.h"

int main(int argc, char** argv) {
  return cli::runFromCommandLine(argc, argv, ordedit::commandLine, ordedit::runOrdedit);
}
