// The values of set, for both programs, as any bytes: the first byte picks the program (its
// lowest bit) and the second the column (ORDEDIT, by export's order) or the operation (ORDMON:
// add, or rename of the first name); the rest is the value. A value taken is saved as set saves
// it; the saved files then load again, hold what set stored, and take the same value (and every
// column export prints of the record) as changing nothing. An ORDMON name taken is one the item
// rules give back as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export_columns.h"
#include "fatal_error.h"
#include "fuzz_directory.h"
#include "items.h"
#include "level_file.h"
#include "monster_set.h"
#include "player_export.h"
#include "player_file.h"
#include "player_set.h"
#include "save_player.h"
#include "utf8.h"

namespace {

// One player whose fields hold the kinds of values a game writes, and a second one.
std::string playerRecord(const std::string& alias) {
  ordedit::PlayerRecord player;
  player.alias = alias;
  player.moneyOnHand = " 100";
  player.moneyInStash = " 0";
  player.sex = "M";
  player.escapeCode = "0101";
  player.statusString = " ^ +!43 75x!+ ++12 |";
  player.weapon = "c";
  player.defense = "B";
  player.hitPoints = " 20";
  player.experience = " 10";
  player.level = " 3";
  player.lastPlayDate = "12-01-2026";
  player.closetFights = "-1";
  player.playerFights = "3";
  player.kills = "7";
  player.guardName = "Rex";
  player.bribe = "50";
  player.recordTail = "tail";
  return ordedit::recordBytes(player);
}

// The arguments that give every column export prints of the first record the value it holds.
std::vector<std::string> exportedValues(const ordedit::FoundRecord& found) {
  const ordedit::PlayerRecord& player = found.player;
  std::vector<std::string> arguments{text::utf8FromCp437(player.alias), "record=1", "deleted=false",
                                     "bbsName=Ann"};
  for (const ordedit::RecordField& field : ordedit::recordFields)
    arguments.push_back(std::string(field.name) + "=" + text::utf8FromCp437(player.*field.member));
  const ordedit::StatusFields status = ordedit::unpackStatusString(player.statusString);
  for (const ordedit::StatusSubField& subField : ordedit::statusSubFields)
    arguments.push_back(std::string(subField.name) + "=" +
                        text::utf8FromCp437(status.*subField.member));
  arguments.push_back(std::string(ordedit::storedAliveColumn) + "=" +
                      text::utf8FromCp437(status.storedAliveCharacter));
  return arguments;
}

void setPlayerValue(std::uint8_t column, const std::string& value) {
  fuzz::writeGameFile("namelist.dat", "Ann ~Annie\r\nBob ~Bobby\r\n");
  fuzz::writeGameFile("players.dat", playerRecord("Annie") + playerRecord("Bobby"));
  const storage::GameDirectory game(fuzz::gameDirectory());
  const std::vector<std::string> header = ordedit::exportHeader();
  const std::string argument = header[column % header.size()] + "=" + value;
  ordedit::PlayerChange change = ordedit::changePlayer(game, {"Annie", argument});
  if (!change.refusals.empty() || !change.changesSomething) return;
  const ordedit::SaveOutcome saved =
      ordedit::saveActivePlayer(game, change.nameList, change.entryNumber, change.visit,
                                storage::historyRunNow("ordedit", "screen"));
  if (saved.result != ordedit::SaveResult::saved) __builtin_trap();
  // The record holds what set stored, and opens by the alias it now has.
  ordedit::PlayerRecord stored = change.visit.edited;
  stored.statusString = ordedit::packStatusString(change.visit.status);
  const std::string& alias = change.visit.edited.alias;
  if (alias == ordedit::deletedMarker) return;
  const auto found = ordedit::findRecord(game, alias);
  if (!found || found->number != 1 || found->bytes != ordedit::recordBytes(stored))
    __builtin_trap();
  // The same value again, and the export of the record given back, change nothing.
  if (ordedit::changePlayer(game, {text::utf8FromCp437(alias), argument}).changesSomething)
    __builtin_trap();
  const ordedit::PlayerChange again = ordedit::changePlayer(game, exportedValues(*found));
  if (!again.refusals.empty() || again.changesSomething) __builtin_trap();
}

void setMonsterName(std::uint8_t operation, const std::string& value) {
  const std::string level = " 2 \r\nRat\r\nBat\r\n";
  fuzz::writeGameFile("monsters.1", level);
  const storage::GameDirectory game(fuzz::gameDirectory());
  const bool adding = (operation & 1) == 0;
  const std::vector<std::string> arguments =
      adding ? std::vector<std::string>{"1", "add", value}
             : std::vector<std::string>{"1", "rename", "1", value};
  const ordmon::LevelChange change = ordmon::changeLevel(game, arguments);
  if (!change.refusals.empty()) return;
  const std::string name = *text::cp437FromUtf8(value);
  if (text::cutTextItem(name) != name) __builtin_trap();
  const ordmon::LevelSave saved = ordmon::saveLevel(game, change.loaded, change.after,
                                                    storage::historyRunNow("ordmon", "screen"));
  if (saved.failure) __builtin_trap();
  const ordmon::LoadedLevel loaded = ordmon::loadLevel(game, 1);
  const ordmon::MonsterList& names = loaded.names;
  const int place = adding ? names.monsterCount : 1;
  if (names.monsterCount != change.after.monsterCount ||
      names.names[static_cast<std::size_t>(place - 1)] != name)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t longestValue = 512;
  if (size < 2 || size - 2 > longestValue) return 0;
  const std::string value(reinterpret_cast<const char*>(data) + 2, size - 2);
  try {
    if ((data[0] & 1) == 0)
      setPlayerValue(data[1], value);
    else
      setMonsterName(data[1], value);
  } catch (const base::FatalError&) {
    __builtin_trap();  // the fixture's files are sound: no value may stop set
  }
  return 0;
}
