// The key lists of the man pages' screens are the keys the screens take. The field commands
// come from their table; a screen's own keys are found by pressing every key on the real
// screen, in-process, and seeing which ones do anything: a key that is no command brings back
// the same screen and waits again, while a command asks, changes what is shown, writes a file
// or leaves the screen.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "deleted_browser.h"
#include "edit_screen.h"
#include "editor.h"
#include "field_commands.h"
#include "gamedir.h"
#include "man_page.h"
#include "namelist.h"
#include "ordmon_state.h"
#include "player_records.h"
#include "session.h"
#include "state.h"

namespace {

namespace fs = std::filesystem;
using Keys = std::set<std::string>;

// Every key a command could be: the printable characters, upper-case letters left out since
// the screens take letters in either case and the pages list them in lower case.
std::vector<std::string> candidateKeys() {
  std::vector<std::string> keys;
  for (char c = ' '; c <= '~'; ++c)
    if (c < 'A' || c > 'Z') keys.emplace_back(1, c);
  return keys;
}

// The screen to probe: what it writes into the game before each run, the program that opens
// it, the keys that bring it up, and the file a command may write.
struct Screen {
  std::function<void(const test_support::GameDirectory&)> writeGame;
  int (*program)();
  std::vector<std::string> opening;
  std::string watchedFile;
};

// The keys at which the screen does anything.
Keys keysTheScreenTakes(const Screen& screen) {
  const test_support::GameDirectory game;
  const auto run = [&](const std::vector<std::string>& keys) {
    screen.writeGame(game);
    const test_support::SessionResult result = test_support::runSession(screen.program, keys);
    return std::pair{result, game.read(screen.watchedFile)};
  };
  const auto [waiting, file] = run(screen.opening);
  EXPECT_TRUE(waiting.scriptExhausted) << "the screen never waited for a key:\n" << waiting.screen;
  Keys taken;
  for (const std::string& key : candidateKeys()) {
    std::vector<std::string> keys = screen.opening;
    keys.push_back(key);
    const auto [result, after] = run(keys);
    if (!result.scriptExhausted || result.screen != waiting.screen || after != file)
      taken.insert(key);
  }
  return taken;
}

// The keys that the tags of a subsection's entries list: their one-character words.
Keys keysListed(const char* page, const char* subsection) {
  const docs_test::ManPage manPage(fs::path(DOCS_DIRECTORY) / page);
  const auto entries = manPage.entries("SCREENS AND KEYS", subsection);
  EXPECT_FALSE(entries.empty()) << page << " has no entries under " << subsection;
  Keys keys;
  for (const auto& entry : entries)
    for (const std::string& word : docs_test::tagWords(entry.tag))
      if (word.size() == 1) keys.insert(word);
  return keys;
}

Keys fieldCommandKeys() {
  Keys keys;
  for (const ordedit::FieldCommand& command : ordedit::fieldCommands) keys.emplace(command.key);
  return keys;
}

std::string shown(const Keys& keys) {
  std::string text;
  for (const std::string& key : keys) text += (text.empty() ? "" : " ") + key;
  return text;
}

void expectSameKeys(const Keys& listed, const Keys& taken, const std::string& where) {
  const std::string both = "\n  listed: " + shown(listed) + "\n  taken:  " + shown(taken);
  for (const std::string& key : taken)
    EXPECT_TRUE(listed.contains(key))
        << where << " has no line for " << key << ", which the screen takes" << both;
  for (const std::string& key : listed)
    EXPECT_TRUE(taken.contains(key))
        << where << " lists " << key << ", which the screen does not take" << both;
}

// ORDEDIT: Alice and two deleted records told apart by their kills.
void writePlayers(const test_support::GameDirectory& game) {
  game.write("namelist.dat", "Alice Smith ~Alice\r\n");
  test_support::PlayerFields alice;
  test_support::PlayerFields first;
  first.alias = "DELETED2";
  first.kills = "5";
  test_support::PlayerFields second = first;
  second.kills = "9";
  game.write("players.dat", test_support::playerRecordBytes(alice) +
                                test_support::playerRecordBytes(first) +
                                test_support::playerRecordBytes(second));
}

ordedit::EditorState loadedPlayers() {
  ordedit::EditorState state;
  state.game = storage::GameDirectory(storage::readGameDirectory(std::nullopt));
  state.nameList = ordedit::loadNameList(state.game);
  state.nameListStale = false;
  state.selectedEntry = 1;
  return state;
}

int editAlice() {
  ordedit::EditorState state = loadedPlayers();
  ordedit::editPlayer(state, "Alice", "Alice Smith");
  return 0;
}

int browseDeleted() {
  ordedit::EditorState state = loadedPlayers();
  ordedit::browseDeletedPlayers(state);
  return 0;
}

// ORDMON: level 1's count line is not in the form the editor writes it, so that a save shows.
void writeLevels(const test_support::GameDirectory& game) {
  game.write("monsters.1", "2\r\nAlpha\r\nBeta\r\n");
  for (int level = 2; level <= 12; ++level)
    game.write("monsters." + std::to_string(level),
               " 1 \r\nLevel" + std::to_string(level) + "\r\n");
}

// The editor's loop as a start runs it, without the notice and the backups before it.
int editMonsters() {
  ordmon::OrdmonState state;
  state.game = storage::GameDirectory(storage::readGameDirectory(std::nullopt));
  do {
    ordmon::runEditorCycle(state);
  } while (!ordmon::quitChosen(state));
  return 0;
}

TEST(ManPageKeys, TheEditScreensListIsTheFieldCommandsAndTheScreensKeys) {
  const Keys listed = keysListed("ordedit.1", "Edit screen");
  for (const ordedit::FieldCommand& command : ordedit::fieldCommands)
    EXPECT_TRUE(listed.contains(std::string(command.key)))
        << "ordedit.1, Edit screen, has no line for " << command.key << " (" << command.name << ")";
  expectSameKeys(listed, keysTheScreenTakes({writePlayers, editAlice, {}, "players.dat"}),
                 "ordedit.1, Edit screen,");
}

// The page says that all the field commands work there too, and lists the screen's own keys.
TEST(ManPageKeys, TheDeletedRecordScreensListIsItsOwnKeysBesideTheFieldCommands) {
  Keys listed = keysListed("ordedit.1", "Deleted-record screen");
  for (const std::string& key : fieldCommandKeys())
    EXPECT_TRUE(listed.insert(key).second)
        << "ordedit.1, Deleted-record screen, lists the field command " << key << " again";
  // The count notice waits for a key before the screen.
  expectSameKeys(listed, keysTheScreenTakes({writePlayers, browseDeleted, {" "}, "players.dat"}),
                 "ordedit.1, Deleted-record screen,");
}

TEST(ManPageKeys, TheMonsterEditorsListIsTheEditorsKeys) {
  expectSameKeys(keysListed("ordmon.1", "Editor screen"),
                 keysTheScreenTakes({writeLevels, editMonsters, {}, "monsters.1"}),
                 "ordmon.1, Editor screen,");
}

}  // namespace
