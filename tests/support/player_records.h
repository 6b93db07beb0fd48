// players.dat records for fixtures, laid out column by column as the game writes them.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace test_support {

// The eighteen fields of one record, each at most as wide as its columns.
struct PlayerFields {
  std::string alias = "Alice";
  std::string moneyOnHand = " 100";
  std::string moneyInStash = " 0";
  std::string sex = "M";
  std::string escapeCode = "0101";
  std::string statusString = "     10  00    0   |";
  std::string weapon = "A";
  std::string defense = "B";
  std::string hitPoints = " 20";
  std::string experience = " 10";
  std::string level = " 1";
  std::string lastPlayDate = "12-01-2026";
  std::string closetFights = " 5";
  std::string playerFights = "3";
  std::string kills = "7";
  std::string guardName = "Rex";
  std::string bribe = "50";
  std::string recordTail = "tail of the record";
};

// Where one field lies in a record: its first column (1-based) and its width.
struct Columns {
  std::size_t first;
  std::size_t width;
};

inline constexpr Columns aliasColumns{1, 15};
inline constexpr Columns moneyOnHandColumns{16, 8};
inline constexpr Columns moneyInStashColumns{24, 8};
inline constexpr Columns sexColumns{32, 1};
inline constexpr Columns escapeCodeColumns{33, 4};
inline constexpr Columns statusColumns{37, 20};
inline constexpr Columns weaponColumns{57, 1};
inline constexpr Columns defenseColumns{58, 1};
inline constexpr Columns hitPointsColumns{59, 8};
inline constexpr Columns experienceColumns{67, 8};
inline constexpr Columns closetFightsColumns{87, 2};
inline constexpr Columns playerFightsColumns{89, 1};
inline constexpr Columns killsColumns{90, 3};
inline constexpr Columns guardNameColumns{93, 10};
inline constexpr Columns bribeColumns{103, 8};

// The 240 bytes of a record: every field space-filled to its width, two spaces at the end.
inline std::string playerRecordBytes(const PlayerFields& f) {
  struct Field {
    const std::string& text;
    std::size_t width;
  };
  const std::array<Field, 18> fields{{{f.alias, 15},
                                      {f.moneyOnHand, 8},
                                      {f.moneyInStash, 8},
                                      {f.sex, 1},
                                      {f.escapeCode, 4},
                                      {f.statusString, 20},
                                      {f.weapon, 1},
                                      {f.defense, 1},
                                      {f.hitPoints, 8},
                                      {f.experience, 8},
                                      {f.level, 2},
                                      {f.lastPlayDate, 10},
                                      {f.closetFights, 2},
                                      {f.playerFights, 1},
                                      {f.kills, 3},
                                      {f.guardName, 10},
                                      {f.bribe, 8},
                                      {f.recordTail, 128}}};
  std::string bytes;
  for (const Field& field : fields) {
    if (field.text.size() > field.width) throw std::invalid_argument("too wide: " + field.text);
    bytes += field.text;
    bytes.append(field.width - field.text.size(), ' ');
  }
  return bytes + "  ";
}

// The columns of a field in record `number` (1-based) of a players.dat image.
inline std::string fieldBytes(const std::string& file, std::size_t number, Columns columns) {
  return file.substr((number - 1) * 240 + columns.first - 1, columns.width);
}

}  // namespace test_support
