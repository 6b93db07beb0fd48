/*
 * Runs the screen editor: start-up settles the game directory and backs up the player files, then
 * the list and edit screens alternate until the list gives no entry. One EditorState carries the
 * directory and the name list between them. Both backup functions use the same table of copies, so
 * a start and a command-line save cover the same two files.
 */
#include "ordedit.h"

#include <array>
#include <string_view>

#include "backup_generations.h"
#include "command.h"
#include "console.h"
#include "edit_screen.h"
#include "fatal.h"
#include "files.h"
#include "game_lock.h"
#include "gamedir.h"
#include "keyboard.h"
#include "list_screen.h"
#include "ordedit_cli.h"
#include "player_file.h"
#include "save_changes.h"
#include "state.h"

namespace ordedit {

namespace {

constexpr std::array<std::string_view, 3> backupNotice{
    "`$Ord Edit `2is backing up `9NAMELIST.`$DAT `2and `9PLAYERS.`$DAT",
    "`2to `9NAMELIST.`$FBL `2and `9PLAYERS.`$FBL`2.",
    "If an error occurs or you wish to undo changes rename the files.",
};

constexpr std::array<storage::BackupCopy, 2> backedUpFiles{{
    {nameListFileName, "namelist.fbl"},
    {playerFileName, "players.fbl"},
}};

void startUp(EditorState& state) {
  console::clearScreen();
  state.game =
      storage::GameDirectory(storage::readGameDirectory(console::state().chosenGameDirectory));
  // Makes the first showPlayerList load namelist.dat, so the list is read after the backup.
  state.nameListStale = true;
  for (std::string_view line : backupNotice) console::printColoured(line, console::endLine);
  console::printText("Press any key", console::stayOnLine);
  // The backup below starts only once a key is pressed.
  console::waitKey();
  const storage::StartReport report = backUpPlayerFiles(state.game, cli::keptAtStart());
  console::showLines(report.lines, report.waits);
}

}  // namespace

storage::StartReport backUpPlayerFiles(const storage::GameDirectory& game,
                                       const storage::KeptGenerations& kept) {
  return storage::backUpAtStart(game, playerFiles, backedUpFiles, kept);
}

storage::SaveBackups backUpPlayerFilesBeforeSave(const storage::GameLock& lock,
                                                 storage::GenerationKind kind) {
  return storage::backUpBeforeSave(lock, backedUpFiles, kind);
}

int runOrdedit() {
  EditorState state;
  try {
    startUp(state);
    // Needs the directory startUp sets; it lasts for the whole loop and is destroyed before the
    // handler runs.
    const storage::OpenScreenMark mark(state.game, playerFiles);
    while (const auto chosen = showPlayerList(state))
      editPlayer(state, chosen->alias, chosen->bbsName);
    return 0;
  } catch (const base::FatalError& error) {
    // A FatalError from start-up or from either screen ends the run here with status 1.
    console::fatalStop(error, moduleName);
    return 1;
  }
}

}  // namespace ordedit
