#include "ordedit.h"

#include <array>
#include <string_view>

#include "command.h"
#include "console.h"
#include "edit_screen.h"
#include "fatal.h"
#include "files.h"
#include "gamedir.h"
#include "keyboard.h"
#include "list_screen.h"
#include "ordedit_cli.h"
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
  state.gameDirectory = console::readGameDirectory();
  state.nameListStale = true;
  for (std::string_view line : backupNotice) console::printColoured(line, console::endLine);
  console::printText("Press any key", console::stayOnLine);
  console::waitKey();
  if (backUpPlayerFiles(state.gameDirectory)) console::waitForTheRecoveryToBeRead();
}

}  // namespace

bool backUpPlayerFiles(const std::string& directory) {
  for (const auto& file : backedUpFiles) {
    console::removeStrayTemporaries(directory + std::string(file.data), console::FileRole::data);
    console::removeStrayTemporaries(directory + std::string(file.backup),
                                    console::FileRole::backup);
  }
  const bool recovered = console::recoverInterruptedSaves(directory);
  for (const auto& file : backedUpFiles) {
    const std::string data = directory + std::string(file.data);
    const std::string backup = directory + std::string(file.backup);
    std::string line = "copy " + data;
    line += ' ';
    line += backup;
    console::runCommand(line);
  }
  keepBackupGeneration(directory);
  return recovered;
}

int runOrdedit() {
  EditorState state;
  try {
    startUp(state);
    while (const auto chosen = showPlayerList(state))
      editPlayer(state, chosen->alias, chosen->bbsName);
    return 0;
  } catch (const console::FatalError& error) {
    console::fatalStop(error, moduleName);
    return 1;
  }
}

}  // namespace ordedit
