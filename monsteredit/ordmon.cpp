/*
 * Runs the interactive editor from its start to the quit command, and ties the shared backup
 * functions to the level files. One OrdmonState carries everything from cycle to cycle. startUp
 * has to come first, because it finds the game directory that the backups, the open-screen mark
 * and the cycles work on. A FatalError thrown anywhere in the run ends in console::fatalStop and
 * status 1.
 */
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
  state.game =
      storage::GameDirectory(storage::readGameDirectory(console::state().chosenGameDirectory));
  state.commandKey = ">";
  state.currentLevel = 1;
  // The notice waits for a key, so the backups start only after the operator has pressed one.
  showBackupNotice();
  const storage::StartReport report = backUpLevelFiles(state.game, cli::keptAtStart());
  console::showLines(report.lines, report.waits);
}

}  // namespace

storage::StartReport backUpLevelFiles(const storage::GameDirectory& game,
                                      const storage::KeptGenerations& kept) {
  return storage::backUpAtStart(game, monsterFiles, levelBackups, kept);
}

storage::SaveBackups backUpLevelFilesBeforeSave(const storage::GameLock& lock,
                                                storage::GenerationKind kind) {
  return storage::backUpBeforeSave(lock, levelBackups, kind);
}

int runOrdmon() {
  OrdmonState state;
  try {
    startUp(state);
    // Declared inside the try block, the mark lasts for the whole loop and is destroyed before the
    // catch block shows its error.
    const storage::OpenScreenMark mark(state.game, monsterFiles);
    do {
      runEditorCycle(state);
    } while (!quitChosen(state));
    return 0;
  } catch (const base::FatalError& error) {
    console::fatalStop(error, moduleName);
    return 1;
  }
}

}  // namespace ordmon
