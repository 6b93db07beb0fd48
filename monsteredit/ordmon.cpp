#include "ordmon.h"

#include <string>

#include "command.h"
#include "console.h"
#include "editor.h"
#include "fatal.h"
#include "files.h"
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
  state.gameDirectory = console::readGameDirectory();
  state.commandKey = ">";
  state.currentLevel = 1;
  showBackupNotice();
  if (backUpLevelFiles(state.gameDirectory)) console::waitForTheRecoveryToBeRead();
}

}  // namespace

bool backUpLevelFiles(const std::string& gameDirectory) {
  for (int level = 1; level <= levelCount; ++level) {
    const std::string fileName = levelFileNameFor(gameDirectory, level);
    console::removeStrayTemporaries(fileName, console::FileRole::data);
    console::removeStrayTemporaries(fileName + "a", console::FileRole::backup);
  }
  const bool recovered = console::recoverInterruptedSaves(gameDirectory);
  for (int level = 1; level <= levelCount; ++level) {
    const std::string fileName = levelFileNameFor(gameDirectory, level);
    std::string line = "copy " + fileName;
    line += ' ';
    line += fileName;
    line += 'a';
    console::runCommand(line);
  }
  keepBackupGeneration(gameDirectory);
  return recovered;
}

int runOrdmon() {
  OrdmonState state;
  try {
    startUp(state);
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
