#include "ordmon.h"

namespace ordmon {

int runOrdmon() { return 0; }

}  // namespace ordmon
