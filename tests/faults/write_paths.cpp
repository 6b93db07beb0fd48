// Runs one write path of the programs, with the fault shim armed around the write alone, so
// that the shim's counts, kills and faults fall on that write's system calls.
//
//   write_paths PATH GAME_PREFIX [NUMBER]
//
// PATH is one of the names in `writePaths` below; NUMBER is the record whose player the
// edit screen saves for save-record, the name-list entry renamed or deleted, the level for the
// monster paths, and the generations kept for a start's backups. A file error is
// printed as "error: MESSAGE" and ends with status 3; a backup prints the copy's own report
// line as "report: LINE". Status 0 when the write went through.
// With ORD_RUN_AS=UID:GID the driver first becomes that user, with GID as its one
// supplementary group too (a second operator of a directory shared through a group).
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "command.h"
#include "console.h"
#include "files.h"
#include "game_directory.h"
#include "level_file.h"
#include "namelist.h"
#include "ordedit.h"
#include "ordmon.h"
#include "player_file.h"
#include "record_visit.h"
#include "save_changes.h"
#include "save_player.h"
#include "screen.h"
#include "terminal.h"

extern "C" void ordFaultArm(int on);

namespace console {

// No terminal: nothing is shown, and no path under test waits for a key.
void terminalPresent(const Screen&) {}
void terminalFetchKeys(std::deque<std::string>& keys, bool) {
  keys.emplace_back("\r");
}

}  // namespace console

namespace {

struct Arguments {
  std::string prefix;
  int number = 1;
};

void backUp(const Arguments& arguments, const std::string& data, const std::string& backup) {
  const storage::GameDirectory game(arguments.prefix);
  const std::string command = "copy " + game.path(data) + " " + game.path(backup);
  ordFaultArm(1);
  const auto outcome = storage::runCommand(game, command);
  if (outcome.renamedIntoPlace) storage::syncBackupNames(game);  // as a start does
  ordFaultArm(0);
  if (outcome.problem) std::printf("report: %s\n", outcome.problem->c_str());
}

void backUpNameList(const Arguments& arguments) {
  backUp(arguments, "namelist.dat", "namelist.fbl");
}
void backUpPlayers(const Arguments& arguments) {
  backUp(arguments, "players.dat", "players.fbl");
}

void backUpMonsters(const Arguments& arguments) {
  const std::string level = "monsters." + ordmon::levelText(arguments.number);
  backUp(arguments, level, level + "a");
}

// The edit screen's save without a new alias: the record of the player of record NUMBER alone,
// found by its alias as the list opens it, with new values in every other field.
void saveRecord(const Arguments& arguments) {
  const storage::GameDirectory game(arguments.prefix);
  ordedit::NameList list = ordedit::loadNameList(game);
  std::string alias;
  ordedit::forEachRecord(game, [&](const ordedit::ScannedRecord& record) {
    if (record.number == arguments.number) alias = ordedit::playerFromRecord(record.bytes).alias;
  });
  auto found = ordedit::findRecord(game, alias);
  if (!found) return;
  ordedit::RecordVisit visit = ordedit::visitOf(std::move(*found));  // as the edit screen opens it
  ordedit::PlayerRecord& player = visit.edited;
  player.moneyOnHand = " 4321";
  player.moneyInStash = " 0";
  player.sex = "F";
  player.escapeCode = "1010";
  player.weapon = "c";
  player.defense = "d";
  player.hitPoints = " 77";
  player.experience = " 1500";
  player.level = "4";
  player.lastPlayDate = "12-22-2026";
  player.closetFights = "10";
  player.playerFights = "3";
  player.kills = "12";
  player.guardName = "Grimsby";
  player.bribe = " 250";
  player.recordTail = std::string(ordedit::recordTailWidth, 'T');
  visit.status.bedpostNotches = "12";
  const storage::HistoryRun run = storage::historyRunNow("ordedit", "screen");
  ordFaultArm(1);
  ordedit::saveActivePlayer(game, list, 0, visit, run);
  ordFaultArm(0);
}

// The save sequence of the edit screen for entry NUMBER given a new alias: the name list and
// the record, one transaction.
void saveWithAlias(const Arguments& arguments, std::string_view alias) {
  const storage::GameDirectory game(arguments.prefix);
  ordedit::NameList list = ordedit::loadNameList(game);
  const int entry = std::clamp(arguments.number, 1, std::max(list.nameCount(), 1));
  ordedit::RecordVisit visit;
  if (auto found = ordedit::findRecord(game, list.entries.at(std::size_t(entry - 1)).alias))
    visit = ordedit::visitOf(std::move(*found));  // as the edit screen opens it
  visit.edited.alias = alias;
  visit.edited.hitPoints = " 99";
  visit.aliasChanged = true;
  const storage::HistoryRun run = storage::historyRunNow("ordedit", "screen");
  ordFaultArm(1);
  ordedit::saveActivePlayer(game, list, entry, visit, run);
  ordFaultArm(0);
}

void renamePlayer(const Arguments& arguments) {
  saveWithAlias(arguments, "Renamed");
}
void deletePlayer(const Arguments& arguments) {
  saveWithAlias(arguments, ordedit::deletedMarker);
}

// A reactivation of the first deleted record, as the deleted-record screen steps to it: a new
// name-list line and the record, one transaction.
void revivePlayer(const Arguments& arguments) {
  const storage::GameDirectory game(arguments.prefix);
  const ordedit::NameList list = ordedit::loadNameList(game);  // as the list screen has it
  auto found = ordedit::nearestDeleted(game, 0, ordedit::Direction::forward);
  if (!found) return;
  ordedit::RecordVisit visit = ordedit::visitOf(std::move(*found));  // as the screen opens it
  visit.edited.alias = "Revived";
  const storage::HistoryRun run = storage::historyRunNow("ordedit", "screen");
  ordFaultArm(1);
  ordedit::saveRevivedPlayer(game, visit, {"Revived Person", "Revived"}, run);
  ordFaultArm(0);
}

// The list is loaded, one name added, and saved.
void saveMonsterLevel(const Arguments& arguments) {
  const storage::GameDirectory game(arguments.prefix);
  const ordmon::LoadedLevel loaded = ordmon::loadLevel(game, arguments.number);
  ordmon::MonsterList list = loaded.names;
  if (list.monsterCount < ordmon::maxMonsters) list.names[list.monsterCount++] = "Fresh Monster";
  const storage::HistoryRun run = storage::historyRunNow("ordmon", "screen");
  ordFaultArm(1);
  const ordmon::LevelSave saved = ordmon::saveLevel(game, loaded, list, run);
  ordFaultArm(0);
  if (saved.failure) throw *saved.failure;
}

// A start's backups: the copies beside the files and the generation, the newest NUMBER
// generations kept (none for their day).
void backUpPlayersAtStart(const Arguments& arguments) {
  const storage::GameDirectory game(arguments.prefix);
  ordFaultArm(1);
  const auto report = ordedit::backUpPlayerFiles(game, {arguments.number, 0});
  ordFaultArm(0);
  for (const std::string& line : report.lines) std::printf("report: %s\n", line.c_str());
}

void backUpLevelsAtStart(const Arguments& arguments) {
  const storage::GameDirectory game(arguments.prefix);
  ordFaultArm(1);
  const auto report = ordmon::backUpLevelFiles(game, {arguments.number, 0});
  ordFaultArm(0);
  for (const std::string& line : report.lines) std::printf("report: %s\n", line.c_str());
}

// A start's recovery of a save that an interrupted run left.
void recoverAtStart(const Arguments& arguments, const storage::ProgramFiles& files) {
  const storage::GameDirectory game(arguments.prefix);
  ordFaultArm(1);
  const storage::LockedGame locked = storage::lockForStart(game, files);
  ordFaultArm(0);
  for (const std::string& line : locked.recovered) std::printf("report: %s\n", line.c_str());
}

void recoverPlayers(const Arguments& arguments) {
  recoverAtStart(arguments, ordedit::playerFiles);
}
void recoverLevels(const Arguments& arguments) {
  recoverAtStart(arguments, ordmon::monsterFiles);
}

struct WritePath {
  std::string_view name;
  void (*run)(const Arguments&);
};

constexpr std::array<WritePath, 12> writePaths{{
    {"backup-namelist", backUpNameList},
    {"backup-players", backUpPlayers},
    {"save-record", saveRecord},
    {"backup-monsters", backUpMonsters},
    {"save-monsters", saveMonsterLevel},
    {"rename-player", renamePlayer},
    {"delete-player", deletePlayer},
    {"revive-player", revivePlayer},
    {"start-backups", backUpPlayersAtStart},
    {"start-backups-monsters", backUpLevelsAtStart},
    {"recover", recoverPlayers},
    {"recover-monsters", recoverLevels},
}};

// ORD_RUN_AS=UID:GID: the user the write runs as. False when it cannot be taken on.
bool becomeUser() {
  const char* setting = std::getenv("ORD_RUN_AS");
  if (!setting || !*setting) return true;
  unsigned user = 0;
  unsigned group = 0;
  if (std::sscanf(setting, "%u:%u", &user, &group) != 2) return false;
  const gid_t groups[] = {static_cast<gid_t>(group)};
  return setgroups(1, groups) == 0 && setgid(group) == 0 && setuid(user) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: write_paths PATH GAME_PREFIX [NUMBER]\n");
    return 2;
  }
  const Arguments arguments{argv[2], argc > 3 ? std::atoi(argv[3]) : 1};
  if (!becomeUser()) {
    std::perror("write_paths: ORD_RUN_AS");
    return 2;
  }
  for (const auto& path : writePaths) {
    if (path.name != argv[1]) continue;
    try {
      path.run(arguments);
    } catch (const base::FatalError& error) {
      ordFaultArm(0);
      std::printf("error: %s\n", error.what());
      return 3;
    }
    return 0;
  }
  std::fprintf(stderr, "write_paths: unknown path %s\n", argv[1]);
  return 2;
}
