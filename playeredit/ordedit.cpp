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

struct BackedUpFile {
  std::string_view data;
  std::string_view backup;
};

constexpr std::array<BackedUpFile, 2> backedUpFiles{{
    {"namelist.dat", "namelist.fbl"},
    {"players.dat", "players.fbl"},
}};

void startUp(EditorState& state) {
  console::clearScreen();
  state.game = console::GameDirectory(console::readGameDirectory());
  state.nameListStale = true;
  for (std::string_view line : backupNotice) console::printColoured(line, console::endLine);
  console::printText("Press any key", console::stayOnLine);
  console::waitKey();
  const bool recovered = backUpPlayerFiles(state.game);
  if (console::reportOtherOpenScreens(state.game) || recovered)
    console::waitForTheRecoveryToBeRead();
}

}  // namespace

bool backUpPlayerFiles(const console::GameDirectory& game) {
  bool recovered = false;
  const console::GameLock lock = console::lockForStart(game, playerFiles, recovered);
  for (const auto& file : backedUpFiles) {
    console::removeStrayTemporaries(game, file.data, console::FileRole::data);
    console::removeStrayTemporaries(game, file.backup, console::FileRole::backup);
  }
  for (const auto& file : backedUpFiles) {
    std::string line = "copy " + game.path(file.data);
    line += ' ';
    line += game.path(file.backup);
    console::runCommand(game, line);
  }
  console::keepStartGeneration(lock);
  return recovered;
}

int runOrdedit() {
  EditorState state;
  try {
    startUp(state);
    const console::OpenScreenMark mark(state.game, playerFiles);
    while (const auto chosen = showPlayerList(state))
      editPlayer(state, chosen->alias, chosen->bbsName);
    return 0;
  } catch (const console::FatalError& error) {
    console::fatalStop(error, moduleName);
    return 1;
  }
}

}  // namespace ordedit
