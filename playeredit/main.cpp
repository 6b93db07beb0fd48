#include "ordedit.h"
#include "program.h"
#include "usage.h"

int main(int argc, char** argv) {
  return console::runFromCommandLine(argc, argv, ordedit::info, ordedit::runOrdedit);
}
