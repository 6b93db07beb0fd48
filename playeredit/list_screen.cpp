#include "list_screen.h"

#include <cmath>
#include <string>

#include "console.h"
#include "deleted_browser.h"
#include "keyboard.h"
#include "namelist.h"
#include "numbers.h"
#include "prompt.h"

namespace ordedit {

namespace {

constexpr int typeAheadDropped = 15;
constexpr int pauseRow = 23;
constexpr int bbsNameColumn = 7;
constexpr int aliasColumn = 31;

void padToColumn(int column) {
  while (console::cursorColumn() != column) console::printColoured(" ", console::stayOnLine);
}

void drawEntry(int number, const NameEntry& entry) {
  // A wide name can carry the cursor past the pause row; the pause then comes before the
  // next entry instead of being skipped.
  if (console::cursorRow() >= pauseRow) {
    console::printText("<Press any Key>", console::endLine);
    console::waitKey();
    console::clearScreen();
  }
  console::printColoured("`$" + text::numberText(static_cast<float>(number)), console::stayOnLine);
  padToColumn(bbsNameColumn);
  console::printColoured(entry.bbsName, console::stayOnLine);
  padToColumn(aliasColumn);
  console::printColoured(entry.alias, console::endLine);
}

void drawList(const NameList& list) {
  console::clearScreen();
  console::showBanner();
  console::printColoured("`2#     BBS Name                Alias", console::endLine);
  console::printColoured("`2" + std::string(46, '+'), console::endLine);
  console::printColoured("`$ 0    Exit this program.      Bye-Bye", console::endLine);
  for (int i = 0; i < typeAheadDropped; ++i) console::readKey();
  const int count = list.nameCount();
  for (int k = 1; k <= count; ++k) drawEntry(k, list.entries[static_cast<std::size_t>(k - 1)]);
  // No colour code: the line shows in the colour the last entry left.
  console::printColoured(
      text::numberText(static_cast<float>(count + 1)) + "   View deleted accounts",
      console::endLine);
  console::printColoured("`2What is the number to edit (0 to exit, -1 to redisplay entire list)",
                         console::stayOnLine);
}

// Draws the list and asks until the answer is 0 to nameCount + 1; sets selectedEntry.
int askForEntryNumber(EditorState& state) {
  const int count = state.nameList.nameCount();
  for (;;) {
    drawList(state.nameList);
    const double n = std::floor(static_cast<double>(console::askNumber("")));
    if (n >= 0 && n <= count + 1) {
      state.selectedEntry = static_cast<int>(n);
      return state.selectedEntry;
    }
  }
}

}  // namespace

std::optional<NameEntry> showPlayerList(EditorState& state) {
  for (;;) {
    if (state.nameListStale) {
      state.nameList = loadNameList(state.game);
      state.nameListStale = false;
    }
    const int n = askForEntryNumber(state);
    if (n == 0) return std::nullopt;
    if (n <= state.nameList.nameCount())
      return state.nameList.entries[static_cast<std::size_t>(n - 1)];
    browseDeletedPlayers(state);
  }
}

}  // namespace ordedit
