// Backup generations: made whole with their manifests, the oldest removed beyond the number
// kept, listed with their kinds and the files they lack, chosen by name, and put back with the
// files as they were kept first; a generation made before a save goes again unless kept.
#include "backup_generations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fatal_error.h"
#include "game_directory.h"
#include "game_lock.h"
#include "history.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> files{"namelist.dat", "players.dat", "monsters.12"};
constexpr storage::ProgramFiles program{"ordedit", files};

class BackupGenerationsTest : public ::testing::Test {
 protected:
  test_support::GameDirectory dir;
  storage::GameDirectory game{dir.prefix()};
  storage::GameLock lock{game, program};
  std::string copyIn(const storage::Generation& generation, const std::string& name) const {
    return dir.read("backups/" + generation.name + "/" + name);
  }
};

TEST_F(BackupGenerationsTest, AGenerationHoldsExactCopiesOfTheFilesThatAreThere) {
  const std::string players("\x00\x1b\xff rest", 8);
  dir.write("namelist.dat", "Ann ~Annie\r\n");
  dir.write("players.dat", players);
  const storage::Generation made =
      storage::makeGeneration(lock, storage::GenerationKind::start, {});
  EXPECT_EQ(made.name.size(), std::string_view("2024-05-01T03-15-42").size()) << made.name;
  EXPECT_EQ(made.kind, storage::GenerationKind::start);
  ASSERT_EQ(made.files.size(), 2u);  // monsters.12 is not there, and was not meant to be
  EXPECT_TRUE(made.lacking.empty());
  EXPECT_EQ(made.files[1].name, "players.dat");
  EXPECT_EQ(made.files[1].size, players.size());
  EXPECT_EQ(copyIn(made, "namelist.dat"), "Ann ~Annie\r\n");
  EXPECT_EQ(copyIn(made, "players.dat"), players);
  // Nothing unfinished is left beside it.
  for (const auto& entry : fs::directory_iterator(dir.game() / "backups"))
    EXPECT_EQ(entry.path().filename().string(), made.name);
}

TEST_F(BackupGenerationsTest, KeepsTheNewestAndNeverTouchesWhatIsNoGeneration) {
  dir.write("namelist.dat", "one\r\n");
  fs::create_directories(dir.game() / "backups" / "notes");
  dir.write("backups/notes/keep.txt", "mine");
  dir.write("backups/2001-01-01T00-00-00.txt", "a file, not a generation");
  std::vector<std::string> names;
  for (int run = 1; run <= 4; ++run) {
    dir.write("namelist.dat", std::to_string(run) + "\r\n");
    names.push_back(storage::makeGeneration(lock, storage::GenerationKind::start, {3}).name);
  }
  const auto generations = storage::listGenerations(game, program);
  ASSERT_EQ(generations.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(generations[i].name, names[i + 1]);
    EXPECT_EQ(copyIn(generations[i], "namelist.dat"), std::to_string(i + 2) + "\r\n");
  }
  EXPECT_FALSE(fs::exists(dir.game() / "backups" / names[0]));
  EXPECT_EQ(dir.read("backups/notes/keep.txt"), "mine");
  EXPECT_TRUE(dir.exists("backups/2001-01-01T00-00-00.txt"));
}

TEST_F(BackupGenerationsTest, WhenNamesTheNewestOneByNameOrByItsOnlyBeginning) {
  std::vector<storage::Generation> generations{
      {"2024-05-01T03-15-42", {}}, {"2024-05-02T03-15-42", {}}, {"2024-05-02T09-00-00", {}}};
  struct Case {
    std::string when;
    std::string chosen;  // empty: refused with this text in the message
    std::string refusal = {};
  };
  const Case cases[] = {
      {"", "2024-05-02T09-00-00"},
      {"2024-05-01", "2024-05-01T03-15-42"},
      {"2024-05-02T03-15-42", "2024-05-02T03-15-42"},
      {"2024-05-02", "", "2 backup generations start with 2024-05-02"},
      {"2023", "", "No backup generation 2023"},
  };
  for (const Case& c : cases) {
    if (c.chosen.empty()) {
      try {
        storage::chooseGeneration(game, generations, c.when);
        ADD_FAILURE() << c.when << " was not refused";
      } catch (const base::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
      }
    } else {
      EXPECT_EQ(storage::chooseGeneration(game, generations, c.when).name, c.chosen) << c.when;
    }
  }
  EXPECT_THROW(storage::chooseGeneration(game, {}, ""), base::FatalError);
}

TEST_F(BackupGenerationsTest, RestorePutsBackTheChangedFilesAfterKeepingThemAsTheyWere) {
  dir.write("namelist.dat", "Ann ~Annie\r\n");
  dir.write("players.dat", std::string(240, 'p'));
  dir.write("monsters.12", " 1 \r\nOrc\r\n");
  const storage::Generation good = storage::makeGeneration(lock, storage::GenerationKind::set, {});
  dir.write("namelist.dat", "Ann ~Wrong\r\n");
  fs::remove(dir.game() / "monsters.12");

  const auto steps = storage::planRestore(game, good);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].change, storage::RestoreChange::replaced);
  EXPECT_EQ(steps[0].bytes, "Ann ~Annie\r\n");
  EXPECT_EQ(steps[1].change, storage::RestoreChange::unchanged);
  EXPECT_EQ(steps[2].change, storage::RestoreChange::created);
  EXPECT_FALSE(steps[2].sizeNow);
  std::vector<storage::RestoreStep> changes{steps[0], steps[2]};
  const storage::RestoreOutcome outcome = storage::restoreGeneration(
      lock, changes, {}, storage::historyRunNow("ordedit", "restore"), nullptr);

  EXPECT_EQ(dir.read("namelist.dat"), "Ann ~Annie\r\n");
  EXPECT_EQ(dir.read("players.dat"), std::string(240, 'p'));
  EXPECT_EQ(dir.read("monsters.12"), " 1 \r\nOrc\r\n");
  EXPECT_FALSE(outcome.pruneFailure);
  const auto listed = storage::listGenerations(game, program);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].name, outcome.before);
  EXPECT_EQ(listed[1].kind, storage::GenerationKind::beforeRestore);
  EXPECT_EQ(listed[1].files.size(), 2u);
  EXPECT_TRUE(listed[1].lacking.empty());  // monsters.12 was not there to keep
  EXPECT_EQ(copyIn(listed[1], "namelist.dat"), "Ann ~Wrong\r\n");
  for (const auto& step : storage::planRestore(game, good))
    EXPECT_EQ(step.change, storage::RestoreChange::unchanged) << step.name;
}

// The generation of a save's files stays only once the save went through: one that is not kept
// (the save refused or failed) goes again, and no older one goes with it, since the prune waits
// for the keep.
TEST_F(BackupGenerationsTest, AGenerationBeforeASaveGoesAgainUnlessKept) {
  std::vector<std::string> older;
  for (const char* list : {"1\r\n", "2\r\n"}) {
    dir.write("namelist.dat", list);
    older.push_back(storage::makeGeneration(lock, storage::GenerationKind::start, {2, 0}).name);
  }
  const auto entries = [this] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.game() / "backups"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  dir.write("namelist.dat", "3\r\n");
  std::string made;
  {
    const storage::GenerationBeforeSave before(lock, storage::GenerationKind::set);
    made = before.name();
    ASSERT_NE(made, older.back());
    const auto listed = storage::listGenerations(game, program);
    ASSERT_EQ(listed.size(), 3u);  // whole under its name while the save runs
    EXPECT_EQ(listed.back().kind, storage::GenerationKind::set);
  }
  EXPECT_EQ(entries(), older);

  {
    storage::GenerationBeforeSave before(lock, storage::GenerationKind::set);
    EXPECT_FALSE(before.keep({2, 0}));
    made = before.name();
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{older.back(), made}));
  EXPECT_EQ(dir.read("backups/" + made + "/namelist.dat"), "3\r\n");

  // Files as in the newest: that one stands for them, and is never the one that goes.
  {
    const storage::GenerationBeforeSave before(lock, storage::GenerationKind::set);
    EXPECT_EQ(before.name(), made);
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{older.back(), made}));
}

// A restore counts its own generation among the newest it keeps, as every run does, and the
// generation it put back may go like any other (its bytes are the files' now); the newest of
// an earlier day stays by the day.
TEST_F(BackupGenerationsTest, ARestoreKeepsTheNewestWithItsOwnAmongThem) {
  struct Case {
    const char* what;
    storage::KeptGenerations kept;
    bool yesterdayKept;
  };
  for (const Case& c :
       {Case{"by number alone", {1, 0}, false}, Case{"and by the day", {1, 14}, true}}) {
    SCOPED_TRACE(c.what);
    const test_support::GameDirectory d;
    const storage::GameDirectory g(d.prefix());
    const storage::GameLock l(g, program);
    const std::string earlier = test_support::generationNameOfDaysAgo(1);
    fs::create_directories(d.game() / "backups" / earlier);
    d.write("backups/" + earlier + "/namelist.dat", "0\r\n");
    d.write("namelist.dat", "1\r\n");
    const storage::Generation first =
        storage::makeGeneration(l, storage::GenerationKind::start, {});
    d.write("namelist.dat", "2\r\n");
    storage::makeGeneration(l, storage::GenerationKind::start, {});
    d.write("namelist.dat", "3\r\n");
    const auto steps = storage::planRestore(g, first);
    const storage::RestoreOutcome outcome = storage::restoreGeneration(
        l, steps, c.kept, storage::historyRunNow("ordedit", "restore"), nullptr);
    EXPECT_EQ(d.read("namelist.dat"), "1\r\n");
    std::vector<std::string> left;
    for (const auto& generation : storage::listGenerations(g, program))
      left.push_back(generation.name);
    std::vector<std::string> expected{outcome.before};
    if (c.yesterdayKept) expected.insert(expected.begin(), earlier);
    EXPECT_EQ(left, expected);
    EXPECT_EQ(d.read("backups/" + outcome.before + "/namelist.dat"), "3\r\n");
  }
}

// In a directory shared through a group (2775), an operator whose umask is 022 still makes
// backups/ and its generations writable by the group and set-group-ID, so that the next
// operator can add and remove generations and the copies belong to the game's group.
TEST_F(BackupGenerationsTest, TheDirectoriesAreAsOpenAsTheGameDirectory) {
  dir.write("namelist.dat", "one\r\n");
  ASSERT_EQ(chmod(dir.game().c_str(), 02775), 0);
  const mode_t mask = umask(022);
  const storage::Generation made =
      storage::makeGeneration(lock, storage::GenerationKind::start, {});
  umask(mask);
  const auto modeOf = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  EXPECT_EQ(modeOf(dir.game() / "backups"), 02775u);
  EXPECT_EQ(modeOf(dir.game() / "backups" / made.name), 02775u);
}

// --- Each program's own generations -----------------------------------------------------

constexpr std::array<std::string_view, 2> editorNames{"namelist.dat", "players.dat"};
constexpr std::array<std::string_view, 2> monsterNames{"monsters.1", "monsters.2"};
constexpr storage::ProgramFiles editor{"ordedit", editorNames};
constexpr storage::ProgramFiles monster{"ordmon", monsterNames};

// Two programs on one game directory, each taking the lock for its own run in turn.
struct TwoPrograms {
  TwoPrograms() {
    dir.write("namelist.dat", "Ann ~Annie\r\n");
    dir.write("players.dat", std::string(240, 'p'));
    dir.write("monsters.1", " 1 \r\nOrc\r\n");
    dir.write("monsters.2", " 1 \r\nElf\r\n");
  }
  storage::Generation make(const storage::ProgramFiles& of, int keep = 10) const {
    const storage::GameLock lock(game, of);
    return storage::makeGeneration(lock, storage::GenerationKind::start, {keep});
  }
  std::vector<std::string> namesOf(const storage::ProgramFiles& of) const {
    std::vector<std::string> names;
    for (const auto& generation : storage::listGenerations(game, of))
      names.push_back(generation.name);
    return names;
  }
  // What backups/ (or a directory in it) holds, sorted.
  std::vector<std::string> entriesOf(const std::string& directory = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.game() / "backups" / directory))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void handMade(const std::string& directory, const std::vector<std::string>& copies) const {
    fs::create_directories(dir.game() / "backups" / directory);
    for (const std::string& file : copies)
      dir.write("backups/" + directory + "/" + file, "copy of " + file);
  }
  test_support::GameDirectory dir;
  storage::GameDirectory game{dir.prefix()};
};

using Names = std::vector<std::string>;

// A generation that holds both programs' files (made by hand) is each program's: a prune
// takes only the pruning program's files out of it, and it stays, whole, for the other.
TEST(OwnGenerationsTest, AGenerationOfBothLosesOnlyThePruningProgramsFiles) {
  const TwoPrograms g;
  const std::string both = "2001-01-01T00-00-00";
  g.handMade(both, {"monsters.1", "monsters.2", "namelist.dat", "players.dat"});
  EXPECT_EQ(g.namesOf(editor), Names{both});
  EXPECT_EQ(g.namesOf(monster), Names{both});

  const storage::Generation ownOfMonster = g.make(monster, 1);
  EXPECT_EQ(g.namesOf(monster), Names{ownOfMonster.name});
  EXPECT_EQ(g.entriesOf(both), (Names{"namelist.dat", "players.dat"}));
  const auto left = storage::listGenerations(g.game, editor);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, both);
  EXPECT_EQ(left[0].files.size(), 2u);
  EXPECT_EQ(g.dir.read("backups/" + both + "/players.dat"), "copy of players.dat");

  // Now the editor's alone, it goes whole at the editor's prune; the monster's stays.
  const storage::Generation ownOfEditor = g.make(editor, 1);
  EXPECT_EQ(g.namesOf(editor), Names{ownOfEditor.name});
  EXPECT_EQ(g.namesOf(monster), Names{ownOfMonster.name});
  EXPECT_EQ(g.entriesOf(), (Names{ownOfMonster.name, ownOfEditor.name}));
}

// A generation is made only when the program's files differ from its own newest generation,
// whatever the other program made since.
TEST(OwnGenerationsTest, ARunMakesAGenerationOnlyWhenItsFilesDifferFromItsNewest) {
  struct Case {
    const char* what;
    std::function<void(const test_support::GameDirectory&)> change;
    bool madeOne;
    bool playersFirstMissing = false;
  };
  const Case cases[] = {
      {"nothing changed", [](const auto&) {}, false},
      {"only the other program's files changed",
       [](const auto& d) { d.write("monsters.1", " 1 \r\nOgre\r\n"); }, false},
      {"one byte changed, the size the same",
       [](const auto& d) { d.write("players.dat", std::string(239, 'p') + "q"); }, true},
      {"a file gone", [](const auto& d) { fs::remove(d.game() / "players.dat"); }, true},
      {"a file back", [](const auto& d) { d.write("players.dat", std::string(240, 'p')); }, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TwoPrograms g;
    if (c.playersFirstMissing) fs::remove(g.dir.game() / "players.dat");
    const storage::Generation first = g.make(editor);
    g.make(monster);  // the newest of all, and not the editor's
    c.change(g.dir);
    const storage::Generation second = g.make(editor);
    EXPECT_EQ(second.name != first.name, c.madeOne) << second.name;
    EXPECT_EQ(g.namesOf(editor).size(), c.madeOne ? 2u : 1u);
    EXPECT_EQ(g.namesOf(monster).size(), 1u);
  }
}

// A restore keeps the files as they are now first, unless they are as in the newest
// generation already: then that one is the undo, and no copy of it is made.
TEST(OwnGenerationsTest, ARestoreOfFilesAsInTheNewestKeepsNoExtraGeneration) {
  const TwoPrograms g;
  const storage::Generation older = g.make(editor);
  g.dir.write("namelist.dat", "Ann ~Wrong\r\n");
  const storage::Generation newest = g.make(editor);
  const storage::GameLock lock(g.game, editor);
  const storage::RestoreOutcome outcome =
      storage::restoreGeneration(lock, storage::planRestore(g.game, older), {},
                                 storage::historyRunNow("ordedit", "restore"), nullptr);
  EXPECT_EQ(outcome.before, newest.name);
  EXPECT_EQ(g.namesOf(editor), (Names{older.name, newest.name}));
  EXPECT_EQ(g.dir.read("namelist.dat"), "Ann ~Annie\r\n");
}

// A new generation is listed as the newest even when an earlier one of the same second has
// been pruned, so that its name is free again: otherwise the newest copy would be listed
// first, chosen by no restore without WHEN, and the first one pruned next. (Should the clock
// move on to the next second before the generation is made, its name is later anyway.)
TEST(OwnGenerationsTest, ANewGenerationIsTheNewestEvenWhereAnEarlierNameOfItsSecondIsFree) {
  const TwoPrograms g;
  g.handMade(storage::localDateTime() + ".3", {"namelist.dat"});  // the third of this second
  const storage::Generation made = g.make(editor);
  const auto listed = storage::listGenerations(g.game, editor);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back().name, made.name);
  EXPECT_EQ(storage::chooseGeneration(g.game, listed, "").name, made.name);
}

// What an interrupted run left (an unfinished generation, a half-removed one) is never listed;
// the next run of a program clears its own files out of it, and the directory once it is
// empty, leaving the other program's files where they are.
TEST(OwnGenerationsTest, LeftoversLoseOnlyTheRunningProgramsFiles) {
  const TwoPrograms g;
  g.handMade(".old-2001-01-01T00-00-00", {"monsters.1"});
  g.handMade(".new-abc123", {"namelist.dat", "players.dat"});
  g.handMade(".old-2002-02-02T00-00-00", {"monsters.2", "namelist.dat"});
  EXPECT_EQ(g.namesOf(monster), Names{});
  EXPECT_EQ(g.namesOf(editor), Names{});

  const storage::Generation ownOfMonster = g.make(monster);
  EXPECT_EQ(g.namesOf(monster), Names{ownOfMonster.name});
  EXPECT_EQ(g.entriesOf(), (Names{".new-abc123", ".old-2002-02-02T00-00-00", ownOfMonster.name}));
  EXPECT_EQ(g.entriesOf(".new-abc123"), (Names{"namelist.dat", "players.dat"}));
  EXPECT_EQ(g.entriesOf(".old-2002-02-02T00-00-00"), Names{"namelist.dat"});

  const storage::Generation ownOfEditor = g.make(editor);
  EXPECT_EQ(g.entriesOf(), (Names{ownOfMonster.name, ownOfEditor.name}));
}

// A generation lists the kind its manifest names and each file the run meant to keep that it
// does not hold as a file; one without a manifest (made before there were any) is of unknown
// kind, and meant to hold every file of the program.
TEST(OwnGenerationsTest, AGenerationListsItsKindAndTheFilesItLacks) {
  const TwoPrograms g;
  const std::string old = "2001-01-01T00-00-00";
  g.handMade(old, {"namelist.dat"});
  const storage::Generation made = g.make(editor);
  fs::remove(g.dir.game() / "backups" / made.name / "players.dat");
  fs::create_directory(g.dir.game() / "backups" / made.name / "players.dat");
  const auto listed = storage::listGenerations(g.game, editor);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].kind, storage::GenerationKind::unknown);
  ASSERT_EQ(listed[0].lacking.size(), 1u);
  EXPECT_EQ(listed[0].lacking[0].name, "players.dat");
  EXPECT_EQ(listed[0].lacking[0].found, "");
  EXPECT_EQ(listed[1].kind, storage::GenerationKind::start);
  ASSERT_EQ(listed[1].files.size(), 1u);
  ASSERT_EQ(listed[1].lacking.size(), 1u);
  EXPECT_EQ(listed[1].lacking[0].name, "players.dat");
  EXPECT_EQ(listed[1].lacking[0].found, "a directory");
  // A generation left with its manifest alone is still the program's, lacking both files.
  fs::remove(g.dir.game() / "backups" / made.name / "namelist.dat");
  EXPECT_EQ(storage::listGenerations(g.game, editor).back().lacking.size(), 2u);
}

// A manifest lies on shared ground: whatever stands at its name that is not one as written
// makes the generation one of unknown kind, is never followed, waited on or read past its
// bound, and goes with its generation when that is pruned.
TEST(OwnGenerationsTest, APlantedManifestIsOfUnknownKindAndGoesWithItsGeneration) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& manifest)> plant;
  };
  const Case cases[] = {
      {"garbage", [](const fs::path& m) { std::ofstream(m, std::ios::binary) << "\x01\xff\n\n"; }},
      {"a huge sparse file",
       [](const fs::path& m) {
         std::ofstream(m, std::ios::binary) << "ordwick-generation 1\n";
         fs::resize_file(m, std::uintmax_t{1} << 40);
       }},
      {"another program's",
       [](const fs::path& m) {
         std::ofstream(m, std::ios::binary) << "ordwick-generation 1\nprogram ordmon\nkind set\n";
       }},
      {"a FIFO", [](const fs::path& m) { ASSERT_EQ(mkfifo(m.c_str(), 0666), 0); }},
      {"a link to a manifest",
       [](const fs::path& m) {
         const fs::path real = m.parent_path().parent_path().parent_path() / "manifest";
         std::ofstream(real, std::ios::binary)
             << "ordwick-generation 1\nprogram ordedit\nkind set\nfile namelist.dat\n";
         fs::create_symlink(real, m);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TwoPrograms g;
    const storage::Generation made = g.make(editor);
    const fs::path manifest = g.dir.game() / "backups" / made.name / ".ordedit-manifest";
    fs::remove(manifest);
    c.plant(manifest);
    const auto listed = storage::listGenerations(g.game, editor);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].kind, storage::GenerationKind::unknown);
    EXPECT_EQ(listed[0].files.size(), 2u);
    EXPECT_TRUE(listed[0].lacking.empty());
    g.dir.write("namelist.dat", "Ann ~Other\r\n");
    const storage::Generation next = g.make(editor, 1);
    EXPECT_EQ(g.namesOf(editor), Names{next.name});
    EXPECT_EQ(g.entriesOf(), Names{next.name});
  }
}

}  // namespace
