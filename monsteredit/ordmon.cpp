#include "ordmon.h"

#include <string>

#include "backup_generations.h"
#include "command.h"
#include "console.h"
#include "editor.h"
#include "fatal.h"
#include "files.h"
#include "game_lock.h"
#include "gamedir.h"
#include "keyboard.h"
#include "level_file.h"
#include "ordmon_cli.h"
#include "ordmon_state.h"
#include "save_changes.h"

namespace ordmon {

namespace {

void showBackupNotice() {
  console::printColoured("`$Ord Mon `2is backing up monster files `2to `9MONSTERS.`$xa`2.",
                         console::endLine);
  console::printColoured("If an error occurs or you wish to undo changes rename the files.",
                         console::endLine);
  console::printText("Press any key", console::stayOnLine);
  console::waitKey();
}

void startUp(OrdmonState& state) {
  console::clearScreen();
  state.game = console::GameDirectory(console::readGameDirectory());
  state.commandKey = ">";
  state.currentLevel = 1;
  showBackupNotice();
  const bool recovered = backUpLevelFiles(state.game);
  if (console::reportOtherOpenScreens(state.game) || recovered)
    console::waitForTheRecoveryToBeRead();
}

}  // namespace

bool backUpLevelFiles(const console::GameDirectory& game) {
  bool recovered = false;
  const console::GameLock lock = console::lockForStart(game, monsterFiles, recovered);
  for (int level = 1; level <= levelCount; ++level) {
    const std::string name(levelFileName(level));
    console::removeStrayTemporaries(game, name, console::FileRole::data);
    console::removeStrayTemporaries(game, name + "a", console::FileRole::backup);
  }
  for (int level = 1; level <= levelCount; ++level) {
    const std::string path = game.path(levelFileName(level));
    std::string line = "copy " + path;
    line += ' ';
    line += path;
    line += 'a';
    console::runCommand(game, line);
  }
  console::keepStartGeneration(lock);
  return recovered;
}

int runOrdmon() {
  OrdmonState state;
  try {
    startUp(state);
    const console::OpenScreenMark mark(state.game, monsterFiles);
    do {
      runEditorCycle(state);
    } while (!quitChosen(state));
    return 0;
  } catch (const console::FatalError& error) {
    console::fatalStop(error, moduleName);
    return 1;
  }
}

}  // namespace ordmon
