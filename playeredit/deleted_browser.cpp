#include "deleted_browser.h"

namespace ordedit {

// Not built yet: returns at once, and the list screen shows itself again.
void browseDeletedPlayers(EditorState&) {}

}  // namespace ordedit
