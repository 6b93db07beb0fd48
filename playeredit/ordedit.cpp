#include "ordedit.h"

namespace ordedit {

int runOrdedit() { return 0; }

}  // namespace ordedit
