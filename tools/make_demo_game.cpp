// Writes a small invented Ordwick game for trying the tools: DIR/info.dat naming game/, and
// game/ with namelist.dat, players.dat and monsters.1 to monsters.12, in the game's own byte
// formats (CP437 text, CR LF line ends, 240-byte player records).
//
//   make_demo_game DIR
//
// DIR must not exist: the generator makes it and writes only inside it, so it can never
// overwrite a real game. If anything fails, it removes DIR again.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view lineEnd = "\r\n";

// Column widths of the eighteen fields of a player record, then the two unused columns.
constexpr std::array<std::size_t, 19> recordWidths = {15, 8,  8, 1, 4, 20, 1, 1,   8, 8,
                                                      2,  10, 2, 1, 3, 10, 8, 128, 2};
constexpr std::size_t recordSize = 240;
static_assert(std::accumulate(recordWidths.begin(), recordWidths.end(), std::size_t{0}) ==
              recordSize);

constexpr std::string_view deletedAlias = "DELETED2";

// One invented player, its texts as the game writes them: money and experience with the
// leading space of a non-negative number, the narrow fields without it.
struct DemoPlayer {
  std::string_view bbsName;  // empty for a deleted player, who has no name-list line
  std::string_view alias;
  std::string_view moneyOnHand;
  std::string_view moneyInStash;
  std::string_view sex;
  std::string_view escapeCode;
  char alive;  // ' ' alive, '^' dead, '#' in the infirmary
  std::string_view bedpostNotches;
  std::string_view guessedCodesCount;
  std::string_view weapon;
  std::string_view defense;
  std::string_view hitPoints;
  std::string_view experience;
  std::string_view level;
  std::string_view lastPlayDate;
  std::string_view closetFights;
  std::string_view playerFights;
  std::string_view kills;
  std::string_view guardName;
  std::string_view bribe;
  std::string_view notes;  // the start of the record's tail, which the editor keeps as it is
};

// In file order; the names are written here in UTF-8 and stored as CP437. No alias starts with
// a space or a non-ASCII letter: such a record ends the game's scan for players.
// clang-format off
constexpr std::array demoPlayers = {
  DemoPlayer{"Harold Pemberton", "Hammerhand", " 120", " 2500", "M", "0110", ' ', "12", "3",
             "C", "B", "60", " 4820", "4", "03-14-1994", " 5", "3", "17", "Bruno", "250", "inv:rope,lamp"},
  DemoPlayer{"José Muñoz", "`4Red Baron", " 4300", " 91000", "M", "1001", ' ', "40", "11",
             "G", "F", "200", " 310500", "9", "03-15-1994", "12", "2", "203", "Ignatius", "7500", "inv:key"},
  DemoPlayer{"Maggie Thornbury", "Thistle", " 35", " 0", "F", "0000", ' ', "0", "0",
             "A", "A", "20", " 40", "1", "03-15-1994", " 9", "3", "0", "", "0", ""},
  DemoPlayer{"Renée Sauvage", "Renée", " 880", " 15000", "F", "0101", '^', "7", "2",
             "E", "D", "0", " 52000", "6", "03-09-1994", " 0", "0", "64", "Otto", "1200", "inv:map"},
  DemoPlayer{"", deletedAlias, " 10", " 0", "M", "1111", ' ', "1", "0",
             "A", "B", "30", " 150", "2", "01-02-1994", " 3", "1", "2", "", "0", "left:1994"},
  DemoPlayer{"Cornelius Fitch", "`9Blue Streak", " 2250", " 64000", "M", "0011", ' ', "23", "5",
             "F", "F", "140", " 188000", "8", "03-15-1994", "10", "3", "120", "Gorm", "4000", ""},
  DemoPlayer{"Winifred Ashdown", "Winnie", " 60", " 300", "F", "1000", '#', "2", "1",
             "B", "A", "0", " 900", "2", "03-12-1994", " 4", "1", "5", "Pip", "50", "inv:apple"},
  DemoPlayer{"Tobias Quill", "Quill", " 5400", " 250000", "M", "0111", ' ', "88", "27",
             "J", "I", "450", " 2900000", "11", "03-15-1994", "20", "3", "512", "Magnus", "60000", "inv:sword"},
  DemoPlayer{"Ingrid Solberg", "`#Valkyrie", " 7000", " 1200000", "F", "1110", ' ', "131", "44",
             "L", "L", "700", " 9800000", "12", "03-15-1994", "25", "3", "999", "Ragnhild", "250000", "inv:crown"},
  DemoPlayer{"Desmond Okafor", "Dez", " 410", " 8000", "M", "0100", ' ', "15", "4",
             "D", "C", "80", " 21000", "5", "03-14-1994", " 7", "2", "48", "Felix", "900", ""},
  DemoPlayer{"Penelope Marsh", "Pennywhistle", " 95", " 1500", "F", "0010", ' ', "3", "0",
             "B", "B", "30", " 2100", "3", "03-13-1994", " 6", "3", "9", "Hugo", "100", ""},
  DemoPlayer{"", deletedAlias, " 0", " 0", "F", "0000", '^', "0", "0",
             "A", "A", "0", " 20", "1", "12-24-1993", " 0", "0", "0", "", "0", ""},
  DemoPlayer{"Elias Brandt", "Ironside", " 1900", " 42000", "M", "1011", ' ', "31", "9",
             "F", "G", "120", " 142000", "7", "03-15-1994", "11", "1", "150", "Brutus", "3000", "inv:anvil"},
  DemoPlayer{"Nia Castellanos", "Muñeca", " 600", " 9900", "F", "0001", ' ', "19", "6",
             "D", "E", "80", " 30500", "5", "03-11-1994", " 8", "3", "71", "Chico", "800", ""},
  DemoPlayer{"Gus Hallorann", "`2Moss", " 75", " 2000", "M", "1100", ' ', "4", "1",
             "C", "B", "40", " 3600", "3", "03-10-1994", " 5", "2", "13", "Barney", "150", ""},
  DemoPlayer{"Beatrix Lowe", "Trixie", " 3100", " 180000", "F", "0110", ' ', "55", "13",
             "H", "H", "300", " 1250000", "10", "03-15-1994", "14", "3", "301", "Duchess", "20000", ""},
  DemoPlayer{"Otis Greenleaf", "Otis", " 20", " 0", "M", "0000", ' ', "0", "0",
             "A", "A", "20", " 1", "1", "03-15-1994", "15", "3", "0", "", "0", ""},
  DemoPlayer{"Clementine Vo", "`@Firefly", " 1500", " 33000", "F", "1010", ' ', "27", "8",
             "E", "F", "100", " 95000", "6", "03-14-1994", " 9", "2", "97", "Spark", "2500", ""},
  DemoPlayer{"Ferdinand Achterberg", "Ferdi", " 720", " 11000", "M", "0101", ' ', "11", "3",
             "D", "D", "60", " 26000", "4", "03-08-1994", " 3", "0", "35", "Klaus", "700", ""},
  DemoPlayer{"", deletedAlias, " 250", " 4000", "M", "0011", ' ', "9", "2",
             "C", "C", "60", " 8000", "4", "02-01-1994", " 2", "1", "22", "Zed", "400", "left:1994"},
  DemoPlayer{"Rosalind Kettering", "Roz", " 2800", " 120000", "F", "1101", ' ', "61", "20",
             "H", "G", "200", " 640000", "9", "03-15-1994", "13", "3", "260", "Mortimer", "15000", ""},
  DemoPlayer{"Jorge Peña", "El Toro", " 150", " 2200", "M", "0001", ' ', "6", "1",
             "C", "C", "40", " 5200", "3", "03-12-1994", " 6", "3", "19", "Paco", "200", "inv:cape"},
  DemoPlayer{"Agatha Wrenfield", "Wren", " 45", " 700", "F", "0100", ' ', "1", "0",
             "B", "A", "30", " 1700", "2", "03-15-1994", " 8", "2", "4", "Sid", "75", ""},
  DemoPlayer{"Bartholomew Jörgensen", "Barty", " 9999", " 550000", "M", "1110", ' ', "77", "31",
             "I", "J", "450", " 4400000", "11", "03-15-1994", "18", "3", "640", "Hildegard", "90000", ""},
};

// The game's monsters, weakest first; each level takes a run of them. At most 15 bytes each
// as stored, colour codes included, the longest name the monster editor lets one type.
constexpr std::array<std::string_view, 60> monsterNames = {
  "Sewer Rat",    "Mop Golem",    "Bedbug",       "Orderly",       "`6Mud Imp",
  "Café Ghoul",   "Lint Beast",   "Night Nurse",  "`3Bog Wisp",    "Spider",
  "Bat Swarm",    "Piñata Imp",   "Ward Ghost",   "`5Hag",         "Cellar Toad",
  "Bone Picker",  "Jalapeño Imp", "Straitjacket", "`4Red Cap",     "Gruel Slime",
  "Marsh Troll",  "Crêpe Slime",  "Vulture",      "`2Bog Hound",   "Iron Nurse",
  "Wraith",       "Gargoyle",     "Mañana Wisp",  "`9Ice Lich",    "Stone Ogre",
  "Night Hag",    "Surgeon",      "Chimera",      "`@Fire Drake",  "Werewolf",
  "Basilisk",     "Fiancé Ghost", "Minotaur",     "`#Shade",       "Bone Giant",
  "Hydra",        "Wyvern",       "Lamia",        "`!Storm Djinn", "Cyclops",
  "Dread Knight", "Manticore",    "Señor Muerte", "`$Gold Golem",  "Banshee",
  "Behemoth",     "Roc",          "Doom Warden",  "`%Pale Rider",  "Kraken",
  "Dragon",       "Lich King",    "Archdemon",    "`4Head Doctor", "The Warden",
};
// clang-format on

// How many monsters each level has, and where in the list above its run starts (wrapping
// round). Level 10 holds the most a level can hold.
constexpr std::array<int, 12> levelMonsterCounts = {6, 9, 12, 15, 20, 24, 28, 32, 40, 60, 18, 3};
constexpr std::array<int, 12> levelFirstMonster = {0, 3, 6, 10, 14, 18, 22, 26, 20, 0, 40, 57};

// The non-ASCII letters the names above use, with their CP437 bytes.
struct Cp437Letter {
  std::string_view utf8;
  char cp437;
};
constexpr std::array<Cp437Letter, 5> cp437Letters = {{
    {"é", '\x82'},
    {"ê", '\x88'},
    {"ñ", '\xA4'},
    {"ö", '\x94'},
    {"ü", '\x81'},
}};

std::string toCp437(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      bytes += text.front();
      text.remove_prefix(1);
      continue;
    }
    const auto letter =
        std::find_if(cp437Letters.begin(), cp437Letters.end(),
                     [text](const Cp437Letter& l) { return text.starts_with(l.utf8); });
    if (letter == cp437Letters.end()) throw std::runtime_error("no CP437 letter in a demo text");
    bytes += letter->cp437;
    text.remove_prefix(letter->utf8.size());
  }
  return bytes;
}

// A field as stored: CP437, left-justified, filled with spaces to its width.
std::string padded(std::string_view text, std::size_t width) {
  std::string field = toCp437(text);
  if (field.size() > width) throw std::runtime_error("demo value too wide: " + field);
  field.resize(width, ' ');
  return field;
}

// Stored forms of the two kinds of yes/no flag: a space means yes, or a space means no.
char spaceForYes(bool yes) {
  return yes ? ' ' : '!';
}
char spaceForNo(bool yes) {
  return yes ? '+' : ' ';
}

// The twenty-character status field; the flags vary from player to player with its number.
std::string statusString(const DemoPlayer& player, std::size_t number) {
  const auto bit = [number](int k) { return ((number >> k) & 1U) != 0; };
  std::string status;
  status += spaceForYes(!bit(0));  // can attempt escape
  status += player.alive;
  status += spaceForYes(bit(1));                  // can do something crazy
  status += spaceForNo(bit(2));                   // has unfair advantage
  status += spaceForYes(!bit(3));                 // can flirt with the nurse
  status += static_cast<char>('1' + number % 6);  // next flirt level
  status += padded(player.bedpostNotches, 3);
  status += static_cast<char>('0' + number % 10);  // days since last play
  status += static_cast<char>('0' + number % 3);   // times escaped
  status += spaceForYes(bit(0));                   // can play a prank
  status += spaceForNo(false);                     // the flag no screen shows
  status += spaceForYes(!bit(2));                  // can be a nuisance
  status += spaceForNo(bit(1));                    // has looked at the map
  status += padded(player.guessedCodesCount, 3);
  status += spaceForNo(bit(3));  // looked in the trash can
  status += '|';
  return status;
}

std::string playerRecord(const DemoPlayer& player, std::size_t number) {
  const std::string status = statusString(player, number);
  const std::array<std::string_view, 19> fields = {
      player.alias,
      player.moneyOnHand,
      player.moneyInStash,
      player.sex,
      player.escapeCode,
      status,
      player.weapon,
      player.defense,
      player.hitPoints,
      player.experience,
      player.level,
      player.lastPlayDate,
      player.closetFights,
      player.playerFights,
      player.kills,
      player.guardName,
      player.bribe,
      player.notes,
      "",
  };
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) record += padded(fields[i], recordWidths[i]);
  return record;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeGame(const fs::path& game) {
  std::string nameList;
  std::string players;
  for (std::size_t i = 0; i < demoPlayers.size(); ++i) {
    const DemoPlayer& player = demoPlayers[i];
    players += playerRecord(player, i + 1);
    if (player.alias != deletedAlias) {
      nameList += toCp437(player.bbsName) + " ~" + toCp437(player.alias) + std::string(lineEnd);
    }
  }
  writeFile(game / "namelist.dat", nameList);
  writeFile(game / "players.dat", players);

  for (std::size_t level = 0; level < levelMonsterCounts.size(); ++level) {
    const int count = levelMonsterCounts[level];
    std::string text = " " + std::to_string(count) + " " + std::string(lineEnd);
    for (int k = 0; k < count; ++k) {
      const auto index = static_cast<std::size_t>(levelFirstMonster[level] + k);
      text += toCp437(monsterNames[index % monsterNames.size()]) + std::string(lineEnd);
    }
    writeFile(game / ("monsters." + std::to_string(level + 1)), text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_game DIR   (DIR must not exist yet)\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code error;
  if (!fs::create_directory(root, error)) {
    std::fprintf(stderr, "make_demo_game: %s: %s\n", root.c_str(),
                 error ? error.message().c_str() : "exists already; left as it is");
    return 1;
  }
  try {
    fs::create_directory(root / "game");
    writeFile(root / "info.dat", "game/" + std::string(lineEnd));
    writeGame(root / "game");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_demo_game: %s\n", failure.what());
    fs::remove_all(root, error);
    return 1;
  }
  std::printf("Demo game written to %s\n", root.c_str());
  return 0;
}
