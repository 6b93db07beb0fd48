/*
 * Runs the program function directly and passes on its result.
 */
#include "program.h"
namespace console {
int runInTerminal(int, char**, const ProgramInfo&, int (*program)()) { return program(); }
}
