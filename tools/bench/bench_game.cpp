/*
 * Builds a game on disk for the bench: a name list with the first and the last player, the monster
 * files, and a players.dat gathered in memory so that a big game needs few writes. The name list
 * and the records take their aliases from the same function, so they agree.
 */
#include "bench_game.h"

#include <fstream>
#include <stdexcept>

#include "player_records.h"

namespace bench {

namespace {

constexpr std::size_t recordSize = 240;
constexpr std::size_t recordsPerWrite = 4096;
constexpr int monsterLevels = 12;

std::string nameLine(const std::string& bbsName, const std::string& alias) {
  return bbsName + " ~" + alias + "\r\n";
}

}  // namespace

std::string benchAlias(std::size_t number) {
  return "Player" + std::to_string(number);
}

void writeBenchGame(const test_support::GameDirectory& game, std::size_t playerCount,
                    std::size_t oneDeletedIn) {
  if (playerCount < 2) throw std::invalid_argument("a bench game needs two players");
  game.write("namelist.dat", nameLine("First Caller", benchAlias(1)) +
                                 nameLine("Last Caller", benchAlias(playerCount)));
  for (int level = 1; level <= monsterLevels; ++level)
    game.write("monsters." + std::to_string(level), " 2 \r\nGoblin\r\n`4Troll\r\n");

  test_support::PlayerFields deletedFields;
  deletedFields.alias = "DELETED2";
  const std::string deleted = test_support::playerRecordBytes(deletedFields);
  test_support::PlayerFields player;

  std::ofstream out(game.game() / "players.dat", std::ios::binary | std::ios::trunc);
  std::string block;
  block.reserve(recordsPerWrite * recordSize);
  for (std::size_t number = 1; number <= playerCount; ++number) {
    // oneDeletedIn is a divisor and must not be 0. The last record stays a player even on a
    // multiple, since the name list leads to it: of 1,000,000 records with one in 1000 deleted,
    // 999 are.
    if (number % oneDeletedIn == 0 && number != playerCount) {
      block += deleted;
    } else {
      player.alias = benchAlias(number);
      block += test_support::playerRecordBytes(player);
    }
    // A full block is 4096 * 240 = 983,040 bytes; the last record writes out whatever is left.
    if (block.size() >= recordsPerWrite * recordSize || number == playerCount) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  if (!out.flush()) throw std::runtime_error("cannot write players.dat");
}

}  // namespace bench
