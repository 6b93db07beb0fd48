// The game writing while ORDEDIT saves. A child process plays the game: it appends players to
// namelist.dat and players.dat, one write each, and rewrites records of its own in place,
// as fast as it can. Meanwhile the editor runs its save sequences on players of its own, as its
// screens run them: rename (the list rewritten, then the record), delete (the entry removed,
// the record marked DELETED2) and revive (the line appended, the record written). While each
// of these players is on the editor's screen, the game plays it too and rewrites its record
// with new experience. Afterwards every line and record that either side wrote is there,
// whole, once, and each edited record holds both the editor's changes and the game's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "history.h"
#include "namelist.h"
#include "player_file.h"
#include "record_visit.h"
#include "save_player.h"
#include "session.h"

namespace {

constexpr int editorPlayers = 12;  // records 1-12, the editor's
constexpr int gamePlayers = 4;     // records 13-16, rewritten in place by the game

std::string recordBytes(const std::string& alias, const std::string& tail) {
  std::string bytes = alias;
  bytes.resize(110, ' ');
  bytes += tail;
  bytes.resize(238, ' ');
  return bytes + "  ";
}

std::string lineFor(const std::string& alias) {
  return alias + " Person ~" + alias + "\r\n";
}
std::string editorAlias(int number) {
  return "Ed" + std::to_string(number);
}
std::string gameAlias(int number) {
  return "Game" + std::to_string(number);
}
std::string ownAlias(int number) {
  return "Own" + std::to_string(number);
}

constexpr std::size_t experienceColumn = 66;  // from 0; 8 wide
constexpr std::size_t guardNameColumn = 92;   // from 0; 10 wide

// The experience the game gives an editor's player on its `turn`-th rewrite of the record.
std::string experienceOf(int turn) {
  std::string text = "x" + std::to_string(turn);
  text.resize(8, ' ');
  return text;
}

void writeAll(int fd, const std::string& bytes) {
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(3);
}

// The game playing an editor's player: the whole record read, its experience changed, the
// whole record written back, as the game saves a player.
void playEditorsPlayer(const std::string& players, int number, int turn) {
  const int fd = open(players.c_str(), O_RDWR);
  std::string record(240, ' ');
  const off_t offset = static_cast<off_t>(number - 1) * 240;
  if (pread(fd, record.data(), 240, offset) != 240) _exit(3);
  record.replace(experienceColumn, 8, experienceOf(turn));
  if (pwrite(fd, record.data(), 240, offset) != 240) _exit(3);
  close(fd);
}

// The game: until the stop pipe closes, append a player to both files and rewrite one of its
// own records with a fresh version number, every 0.1 ms or so; and each time the editor names
// a record on the `play` pipe, play that player once and answer on `played`. Reports how many
// players it added.
[[noreturn]] void playTheGame(const std::string& prefix, int stop, int play, int played,
                              int report) {
  const std::string names = prefix + "namelist.dat";
  const std::string players = prefix + "players.dat";
  long added = 0;
  int turns = 0;
  for (char ignored; read(stop, &ignored, 1) < 0 && errno == EAGAIN;) {
    if (int number = 0; read(play, &number, sizeof number) == sizeof number) {
      playEditorsPlayer(players, number, ++turns);
      writeAll(played, std::string(1, '.'));
    }
    ++added;
    const std::string alias = gameAlias(static_cast<int>(added));
    int fd = open(names.c_str(), O_WRONLY | O_APPEND);
    writeAll(fd, lineFor(alias));
    close(fd);
    fd = open(players.c_str(), O_WRONLY | O_APPEND);
    writeAll(fd, recordBytes(alias, "added"));
    close(fd);
    fd = open(players.c_str(), O_WRONLY);
    const int own = static_cast<int>(added % gamePlayers) + 1;
    const std::string version = recordBytes(ownAlias(own), "version " + std::to_string(added));
    const off_t offset = static_cast<off_t>(editorPlayers + own - 1) * 240;
    if (pwrite(fd, version.data(), version.size(), offset) != 240) _exit(3);
    close(fd);
    usleep(100);  // a busy game, not a flood: the name list stays a few thousand lines long
  }
  writeAll(report, std::to_string(added));
  _exit(0);
}

int indexOfAlias(const ordedit::NameList& list, const std::string& alias) {
  const auto& entries = list.entries;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].alias == alias) return static_cast<int>(i) + 1;
  return 0;
}

// The game's side of an edit screen: while record `number` is on the screen, the game plays
// that player once.
struct GamePlaying {
  int play;
  int played;
  void whileOnScreen(int number) const {
    if (write(play, &number, sizeof number) != sizeof number) FAIL() << "the game is gone";
    char answer = 0;
    if (read(played, &answer, 1) != 1) FAIL() << "the game did not answer";
  }
};

// The record is on the screen: opened as found, and the game plays it.
ordedit::RecordVisit openOnScreen(std::optional<ordedit::FoundRecord> found,
                                  const GamePlaying& game, int number) {
  ordedit::RecordVisit visit;
  if (found) visit = ordedit::visitOf(std::move(*found));
  game.whileOnScreen(number);
  return visit;
}

// Rename, delete and revive player `number`, each as its screen saves it.
void editPlayer(const storage::GameDirectory& dir, const GamePlaying& game, int number) {
  const std::string renamed = "Ren" + std::to_string(number);
  ordedit::NameList list = ordedit::loadNameList(dir);
  int entry = indexOfAlias(list, editorAlias(number));
  auto found = ordedit::findRecord(dir, editorAlias(number));
  ASSERT_TRUE(found);
  ordedit::RecordVisit visit = openOnScreen(std::move(found), game, number);
  visit.edited.alias = renamed;
  visit.edited.guardName = "Editor";
  visit.aliasChanged = true;
  ordedit::saveActivePlayer(dir, list, entry, visit, storage::historyRunNow("ordedit", "screen"));

  list = ordedit::loadNameList(dir);
  entry = indexOfAlias(list, renamed);
  found = ordedit::findRecord(dir, renamed);
  ASSERT_TRUE(found);
  visit = openOnScreen(std::move(found), game, number);
  visit.edited.alias = "DELETED2";
  visit.aliasChanged = true;
  ordedit::saveActivePlayer(dir, list, entry, visit, storage::historyRunNow("ordedit", "screen"));

  // The deleted-record screen steps to it: the only deleted record.
  const std::string revived = "Rev" + std::to_string(number);
  found = ordedit::nearestDeleted(dir, 0, ordedit::Direction::forward);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->number, number);
  visit = openOnScreen(std::move(found), game, number);
  visit.edited.alias = revived;
  visit.status.daysSinceLastPlay = "0";
  ordedit::saveRevivedPlayer(dir, visit, {revived + " Person", revived},
                             storage::historyRunNow("ordedit", "screen"));
}

TEST(ConcurrentGameTest, NoLineOrRecordEitherSideWroteIsLostOrTorn) {
  test_support::GameDirectory dir;
  console::resetConsole();
  std::string names;
  std::string players;
  for (int number = 1; number <= editorPlayers; ++number) {
    names += lineFor(editorAlias(number));
    players += recordBytes(editorAlias(number), "start");
  }
  for (int number = 1; number <= gamePlayers; ++number)
    players += recordBytes(ownAlias(number), "start");
  dir.write("namelist.dat", names);
  dir.write("players.dat", players);

  int stop[2];
  int play[2];
  int played[2];
  int report[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(play), 0);
  ASSERT_EQ(pipe(played), 0);
  ASSERT_EQ(pipe(report), 0);
  fcntl(stop[0], F_SETFL, O_NONBLOCK);
  fcntl(play[0], F_SETFL, O_NONBLOCK);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    close(stop[1]);
    close(play[1]);
    close(played[0]);
    close(report[0]);
    playTheGame(dir.prefix(), stop[0], play[0], played[1], report[1]);
  }
  close(stop[0]);
  close(play[0]);
  close(played[1]);
  close(report[1]);

  const storage::GameDirectory editorGame(dir.prefix());
  const GamePlaying gamePlaying{play[1], played[0]};
  for (int number = 1; number <= editorPlayers; ++number)
    editPlayer(editorGame, gamePlaying, number);

  close(stop[1]);
  close(play[1]);
  close(played[0]);
  char text[32] = {};
  ASSERT_GT(read(report[0], text, sizeof text - 1), 0);
  close(report[0]);
  int status = 0;
  waitpid(game, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const int added = std::stoi(text);
  std::cout << "[ game     ] the game added " << added << " players while the editor made "
            << 3 * editorPlayers << " saves\n";

  // namelist.dat: every line whole; each game player once; the editor's players revived.
  std::map<std::string, int> lines;
  std::istringstream list(dir.read("namelist.dat"));
  for (std::string line; std::getline(list, line);) ++lines[line + "\n"];
  std::vector<std::string> missing;
  for (int number = 1; number <= added; ++number)
    if (lines[lineFor(gameAlias(number))]-- != 1) missing.push_back(gameAlias(number));
  for (int number = 1; number <= editorPlayers; ++number)
    if (lines[lineFor("Rev" + std::to_string(number))]-- != 1)
      missing.push_back("Rev" + std::to_string(number));
  EXPECT_TRUE(missing.empty()) << missing.size() << " name-list lines lost or doubled, first "
                               << missing.front();
  for (const auto& [line, count] : lines)
    EXPECT_EQ(count, 0) << "a line nobody wrote, or torn: " << line;

  // players.dat: the editor's records revived, with the editor's guard name and the experience
  // of the game's last turn with each (the third of three turns); the game's own at their last
  // version; every added record whole in the order the game wrote them.
  const std::string after = dir.read("players.dat");
  ASSERT_EQ(after.size(), static_cast<std::size_t>(editorPlayers + gamePlayers + added) * 240);
  const auto recordAt = [&](int number) { return after.substr((number - 1) * 240u, 240); };
  for (int number = 1; number <= editorPlayers; ++number) {
    std::string alias = "Rev" + std::to_string(number);
    alias.resize(15, ' ');
    EXPECT_EQ(recordAt(number).substr(0, 15), alias) << "record " << number;
    EXPECT_EQ(recordAt(number).substr(guardNameColumn, 10), "Editor    ") << "record " << number;
    EXPECT_EQ(recordAt(number).substr(experienceColumn, 8), experienceOf(3 * number))
        << "record " << number;
    EXPECT_EQ(recordAt(number).substr(110, 5), "start") << "record " << number;
  }
  for (int own = 1; own <= gamePlayers; ++own) {
    int last = 0;
    for (int version = 1; version <= added; ++version)
      if (version % gamePlayers + 1 == own) last = version;
    const std::string expected = last
                                     ? recordBytes(ownAlias(own), "version " + std::to_string(last))
                                     : recordBytes(ownAlias(own), "start");
    EXPECT_EQ(recordAt(editorPlayers + own), expected) << "own record " << own;
  }
  for (int number = 1; number <= added; ++number)
    EXPECT_EQ(recordAt(editorPlayers + gamePlayers + number),
              recordBytes(gameAlias(number), "added"))
        << "added record " << number;
}

}  // namespace
