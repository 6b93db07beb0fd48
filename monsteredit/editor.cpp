/*
 * One cycle turns the state into a screen and one key into a change of that state. The key is kept
 * in `commandKey` after its command has run, and this carries control from cycle to cycle: the
 * next cycle reloads the level when it was `<` or `>`, and `quitChosen` reads it between cycles.
 * The caller therefore has to pass the same state each time and ask `quitChosen` after a cycle,
 * not before it.
 */
#include "editor.h"

#include <array>
#include <string>
#include <string_view>

#include "console.h"
#include "editor_commands.h"
#include "keyboard.h"
#include "level_file.h"
#include "numbers.h"

namespace ordmon {

namespace {

// The list's three columns of twenty entries.
constexpr int entriesPerColumn = 20;
constexpr std::array<int, 3> listColumns{1, 25, 50};
// Keeps the column index in `drawMonsterList` within `listColumns` for every count up to
// `maxMonsters`.
static_assert(listColumns.size() * entriesPerColumn == maxMonsters);

constexpr int menuRow = 21;
constexpr int statusRow = 24;

constexpr std::string_view commandsMenu =
    "`2(`$A`2)dd a monster (`$D`2)elete a monster (`$E`2)dit a monster. Level ";
constexpr std::string_view levelsMenu =
    "`2(`$S`2)ave changes  (`$Q`2)uit edit (`$<`2) Prev Level (`$>`2) Next Level";
constexpr std::string_view colourLegend =
    "Color codes: use bacwards apostrophe and `11 `22 `33 `44 `55 `66 `77 `88 `99 `00 `!! `@@ "
    "`## `$$ `%%";
// The tool's name, version and credit. It stays open on row 24 and ends in green after two
// spaces, so that what a command prints next on that row stands apart from it.
constexpr std::string_view statusLine = "`2Ord Mon 1.0  `8Ordwick game maintenance  `2";

void drawMonsterList(const MonsterList& list) {
  const int count = list.monsterCount;
  for (int entry = 1; entry <= count; ++entry) {
    // Entries fill a column downwards before the next begins: entry 20 is at row 20 of the first
    // column, and entry 21 gives index 20 / 20 = 1 and row 20 % 20 + 1 = 1, the top of the column
    // at 25.
    const int column = listColumns[(entry - 1) / entriesPerColumn];
    const int row = (entry - 1) % entriesPerColumn + 1;
    console::moveCursor(row, column);
    console::printColoured(
        "`2" + text::numberText(static_cast<float>(entry)) + "   " + list.names[entry - 1],
        console::endLine);
  }
}

void drawEditorScreen(const OrdmonState& state) {
  console::clearScreen();
  drawMonsterList(state.monsters);
  console::moveCursor(menuRow, 1);
  console::printColoured(
      std::string(commandsMenu) + text::numberText(static_cast<float>(state.currentLevel)) + ".",
      console::endLine);
  console::printColoured(levelsMenu, console::endLine);
  console::printColoured(colourLegend, console::endLine);
  console::moveCursor(statusRow, 1);
  console::printColoured(statusLine, console::stayOnLine);
}

}  // namespace

void runEditorCycle(OrdmonState& state) {
  // This replaces the list on the screen; the level commands have already offered to save it.
  if (state.commandKey == "<" || state.commandKey == ">") {
    state.loaded = loadLevel(state.game, state.currentLevel);
    state.monsters = state.loaded.names;
  }
  drawEditorScreen(state);
  const std::string key = console::nextKey();
  carryOutCommand(state, key);
  state.commandKey = key;
}

bool quitChosen(const OrdmonState& state) {
  return console::lowerCased(state.commandKey) == "q";
}

}  // namespace ordmon
