// Backup generations of the two built programs on one game: each counts, prunes and lists only
// its own, with their kinds and the files they lack; a removal that a kill interrupted (the
// fault shim stalls it at the removal of a generation's second file, and the test kills it
// there) leaves no generation listed half there, and the next run clears what it left. Sets
// from a script spend no generation of an earlier day, nor any when they fail; a restore
// refuses a generation whose files would not read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "player_records.h"
#include "pty_harness.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string ordedit = ORDEDIT_PATH;
const std::string ordmon = ORDMON_PATH;

struct Game : test_support::CleanGame {
  void mustRun(const std::string& program, const std::vector<std::string>& arguments) const {
    const auto run = e2e::runPiped(program, arguments, root());
    EXPECT_EQ(run.status.code, 0) << fs::path(program).filename() << " " << arguments.front()
                                  << ":\n"
                                  << run.err;
  }
  // The lines of `backups`: one a generation, its name first.
  std::vector<std::string> backups(const std::string& program) const {
    const auto run = e2e::runPiped(program, {"backups"}, root());
    EXPECT_EQ(run.status.code, 0) << run.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.push_back(run.out.substr(start, end - start));
    if (lines.size() == 1 && lines[0].starts_with("No backup generations")) lines.clear();
    return lines;
  }
  std::vector<std::string> entriesOfBackups() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(game() / "backups"))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

std::string nameOf(const std::string& line) {
  return line.substr(0, line.find(' '));
}

std::size_t filesIn(const std::string& line) {
  std::size_t files = 0;
  for (std::size_t at = 0; (at = line.find(" bytes", at)) != std::string::npos; ++at) ++files;
  return files;
}

bool holds(const std::string& line, const std::string& text) {
  return line.find(text) != std::string::npos;
}

TEST(GenerationsE2ETest, EachProgramsRunsKeepPruneAndListOnlyItsOwn) {
  const Game game;
  game.mustRun(ordedit, {"set", "Gandalf", "kills=1"});
  for (int run = 1; run <= 12; ++run)
    game.mustRun(ordmon, {"set", "1", "add", "Monster" + std::to_string(run)});

  const auto editorLines = game.backups(ordedit);
  ASSERT_EQ(editorLines.size(), 1u);
  EXPECT_EQ(filesIn(editorLines[0]), 2u) << editorLines[0];
  EXPECT_FALSE(holds(editorLines[0], "monsters.")) << editorLines[0];
  const auto monsterLines = game.backups(ordmon);
  ASSERT_EQ(monsterLines.size(), 10u);  // the default keep
  for (const std::string& line : monsterLines) {
    EXPECT_EQ(filesIn(line), 12u) << line;
    EXPECT_FALSE(holds(line, ".dat")) << line;
  }
  // Each oldest kept is the third run's copy (the first two were pruned): level 1 had two
  // monsters added by then.
  EXPECT_EQ(game.read("backups/" + nameOf(monsterLines.front()) + "/monsters.1"),
            " 3 \r\nGoblin\r\nMonster1\r\nMonster2\r\n");

  // --keep 1 of one program prunes its own down to one, and leaves the other's as they are.
  game.mustRun(ordmon, {"set", "--keep", "1", "2", "add", "Orc"});
  const auto monsterKept = game.backups(ordmon);
  ASSERT_EQ(monsterKept.size(), 1u);
  EXPECT_EQ(game.backups(ordedit), editorLines);
  game.mustRun(ordedit, {"set", "--keep", "1", "Gandalf", "kills=2"});
  EXPECT_EQ(game.backups(ordmon), monsterKept);
  const auto editorKept = game.backups(ordedit);
  ASSERT_EQ(editorKept.size(), 1u);
  EXPECT_NE(nameOf(editorKept[0]), nameOf(editorLines[0]));  // the files had changed
  EXPECT_EQ(game.entriesOfBackups().size(), 2u);
}

// The program, the fault shim preloaded, stalled at the first `call` (unlink, fsync ...) of a
// file whose name holds `stallPath`; killed there.
void killedAt(const Game& game, const std::string& call, const std::string& program,
              const std::vector<std::string>& arguments, const std::string& stallPath) {
  const fs::path stallFile = game.root() / "stalled";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("LD_PRELOAD", FAULT_SHIM_PATH, 1);
    setenv("ORD_FAULT_STALL_CALL", call.c_str(), 1);
    setenv("ORD_FAULT_STALL_PATH", stallPath.c_str(), 1);
    setenv("ORD_FAULT_STALL_FILE", stallFile.c_str(), 1);
    // The preloaded shim comes before the sanitizer runtime in a sanitizer build.
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(),
           1);
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    if (chdir(game.root().c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  int status = 0;
  bool ended = false;
  while (!fs::exists(stallFile) && !ended && std::chrono::steady_clock::now() < deadline) {
    ended = waitpid(child, &status, WNOHANG) == child;
    std::this_thread::sleep_for(1ms);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(fs::exists(stallFile)) << "the run never reached the " << call << " of " << stallPath;
  fs::remove(stallFile);
}

// A generation leaves its name before its files go: killed half-way through removing one, the
// run leaves no generation that lacks some of its files, and the next run clears the rest.
TEST(GenerationsE2ETest, ARemovalKilledHalfWayLeavesNoHalfGenerationListed) {
  const Game game;
  game.mustRun(ordmon, {"set", "1", "add", "Elf"});
  const auto first = game.backups(ordmon);
  ASSERT_EQ(first.size(), 1u);

  // Its new generation made and its save done, the run prunes the first: killed after its
  // monsters.1 went.
  killedAt(game, "unlink", ordmon, {"set", "--keep", "1", "1", "add", "Orc"}, "monsters.2");
  const auto listed = game.backups(ordmon);
  ASSERT_EQ(listed.size(), 1u) << listed.back();
  EXPECT_NE(nameOf(listed[0]), nameOf(first[0]));
  EXPECT_EQ(filesIn(listed[0]), 12u) << listed[0];
  EXPECT_TRUE(game.exists("backups/.old-" + nameOf(first[0]) + "/monsters.2"));
  EXPECT_EQ(game.read("monsters.1"), " 3 \r\nGoblin\r\nElf\r\nOrc\r\n");

  game.mustRun(ordmon, {"set", "1", "add", "Troll"});
  const auto after = game.backups(ordmon);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(nameOf(after[0]), nameOf(listed[0]));
  auto entries = game.entriesOfBackups();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{nameOf(after[0]), nameOf(after[1])}));
}

// The second word of a line of `backups`: the kind of run that made the generation.
std::string kindOf(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ', line.find(' '));
  return line.substr(start, line.find(' ', start) - start);
}

// The entries of backups/, sorted: generations and anything a run left there.
std::vector<std::string> sortedEntries(const Game& game) {
  auto entries = game.entriesOfBackups();
  std::sort(entries.begin(), entries.end());
  return entries;
}

// An interactive start on one day, then a cron loop of twelve sets the next day, each changing
// something: the start's generation is the newest of its day, and stays by --keep-days however
// many sets push out the others; by the number alone it would go.
TEST(GenerationsE2ETest, ACronLoopOfSetsLeavesAnEarlierDaysStart) {
  const Game game;
  {
    e2e::Launch launch;
    launch.program = ordedit;
    launch.directory = game.root();
    e2e::PtySession session(launch);
    ASSERT_TRUE(session.waitForScreenText("Press any key")) << session.screenText();
    session.sendBytes(" ");
    ASSERT_TRUE(session.waitForScreenText("Gandalf")) << session.screenText();
    session.sendBytes("0\r");
    ASSERT_TRUE(session.waitForExit());
  }
  const auto started = game.backups(ordedit);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(kindOf(started[0]), "start") << started[0];
  const std::string yesterday = test_support::generationNameOfDaysAgo(1);
  fs::rename(game.game() / "backups" / nameOf(started[0]), game.game() / "backups" / yesterday);

  for (int kills = 1; kills <= 12; ++kills)
    game.mustRun(ordedit, {"set", "Gandalf", "kills=" + std::to_string(kills)});
  const auto lines = game.backups(ordedit);
  // The first set found the files as in the start's generation and made none.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(nameOf(lines[0]), yesterday);
  EXPECT_EQ(kindOf(lines[0]), "start");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(kindOf(lines[i]), "set") << lines[i];

  game.mustRun(ordedit, {"set", "--keep-days", "0", "Gandalf", "kills=13"});
  const auto byNumber = game.backups(ordedit);
  ASSERT_EQ(byNumber.size(), 10u);
  EXPECT_NE(nameOf(byNumber[0]), yesterday);
}

// A set that is refused, changes nothing or fails in its save keeps no generation and prunes
// none: the generations before it are all there, and nothing else is in backups/.
TEST(GenerationsE2ETest, ASetThatWritesNothingSpendsNoGeneration) {
  struct Case {
    const std::string& program;
    std::vector<std::string> change;  // after "set --keep 1 --keep-days 0"
    int status;
    std::string protect;  // a file made write-protected first, so that the save fails
  };
  const Case cases[] = {
      {ordedit, {"Gandalf", "kills=1000"}, 1, ""},
      {ordedit, {"Gandalf", "kills=0"}, 0, ""},
      {ordedit, {"Gandalf", "kills=7"}, 2, "players.dat"},
      {ordmon, {"1", "delete", "1"}, 1, ""},
      {ordmon, {"1", "rename", "1", "Goblin"}, 0, ""},
      {ordmon, {"1", "add", "Orc"}, 2, "monsters.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fs::path(c.program).filename().string() + " set " + c.change.back());
    const Game game;
    const bool editor = c.program == ordedit;
    for (const char* value : {"1", "2"})
      game.mustRun(c.program, editor ? std::vector<std::string>{"set", "Gandalf",
                                                                std::string("kills=") + value}
                                     : std::vector<std::string>{"set", "2", "add", value});
    const auto before = sortedEntries(game);
    ASSERT_EQ(before.size(), 2u);
    if (editor) game.mustRun(ordedit, {"set", "Gandalf", "kills=0"});  // the files as before
    if (!c.protect.empty()) fs::permissions(game.game() / c.protect, fs::perms::owner_read);
    std::vector<std::string> arguments{"set", "--keep", "1", "--keep-days", "0"};
    arguments.insert(arguments.end(), c.change.begin(), c.change.end());
    const auto run = e2e::runPiped(c.program, arguments, game.root());
    EXPECT_EQ(run.status.code, c.status) << run.err;
    if (!c.protect.empty()) {
      EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
    }
    auto after = sortedEntries(game);
    if (editor) {  // the set back to kills=0 made one more, and nothing since pruned it
      ASSERT_EQ(after.size(), 3u);
      after.pop_back();
    }
    EXPECT_EQ(after, before);
  }
}

// A generation hand-damaged in one file, each way: restore refuses it with status 2, naming the
// file and what is wrong, and writes nothing; --force puts back what it holds, leaving a file
// it lacks as it is; backups marks the file it lacks.
TEST(GenerationsE2ETest, ARestoreRefusesAGenerationWhoseFilesWouldNotReadBack) {
  struct Case {
    const char* what;
    const std::string& program;
    std::string file;
    std::function<void(const fs::path& copy)> damage;
    std::string named;  // what the refusal says after backups/NAME
    bool lacks = false;
  };
  std::string overFull = " 61 \r\n";
  for (int name = 1; name <= 61; ++name) overFull += "Monster" + std::to_string(name) + "\r\n";
  const auto writes = [](std::string bytes) {
    return [bytes](const fs::path& copy) { std::ofstream(copy, std::ios::binary) << bytes; };
  };
  const Case cases[] = {
      {"players.dat missing", ordedit, "players.dat", [](const fs::path& p) { fs::remove(p); },
       " lacks players.dat", true},
      {"players.dat a directory", ordedit, "players.dat",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "/players.dat is a directory, not a file", true},
      {"players.dat cut to 100 bytes", ordedit, "players.dat",
       [](const fs::path& p) { fs::resize_file(p, 100); },
       "/players.dat record 1: is partial: 100 of 240 bytes"},
      {"namelist.dat cut before the tilde", ordedit, "namelist.dat", writes("Sysop On"),
       "/namelist.dat line 1: has no tilde"},
      {"monsters.3 missing", ordmon, "monsters.3", [](const fs::path& p) { fs::remove(p); },
       " lacks monsters.3", true},
      {"monsters.3 cut after its first name", ordmon, "monsters.3", writes(" 2 \r\nGoblin\r\n"),
       "/monsters.3 line 1: the count line says 2 but the file holds 1"},
      {"monsters.3 over sixty", ordmon, "monsters.3", writes(overFull),
       "/monsters.3 line 1: the count line says 61, more than 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Game game;
    const bool editor = c.program == ordedit;
    game.mustRun(c.program, editor ? std::vector<std::string>{"set", "Gandalf", "kills=5"}
                                   : std::vector<std::string>{"set", "3", "add", "Orc"});
    const auto made = game.backups(c.program);
    ASSERT_EQ(made.size(), 1u);
    const std::string name = nameOf(made[0]);
    c.damage(game.game() / "backups" / name / c.file);
    const std::string dataBefore = game.read(c.file);
    const std::string otherFile =
        editor ? (c.file == "players.dat" ? "namelist.dat" : "players.dat") : "monsters.1";

    const auto refused = e2e::runPiped(c.program, {"restore", name}, game.root());
    EXPECT_EQ(refused.status.code, 2) << refused.err;
    EXPECT_NE(refused.err.find("Not put back: backups/" + name + c.named), std::string::npos)
        << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_EQ(game.read(c.file), dataBefore);
    EXPECT_EQ(game.backups(c.program).size(), 1u);
    const auto dryRun = e2e::runPiped(c.program, {"restore", "--dry-run", name}, game.root());
    EXPECT_EQ(dryRun.status.code, 2) << dryRun.err;
    if (c.lacks) {
      EXPECT_NE(game.backups(c.program)[0].find("; lacks " + c.file), std::string::npos);
    }

    const auto forced = e2e::runPiped(c.program, {"restore", "--force", name}, game.root());
    EXPECT_EQ(forced.status.code, 0) << forced.err;
    if (c.lacks) {
      EXPECT_EQ(game.read(c.file), dataBefore);
      EXPECT_NE(forced.out.find(c.file + ": not in the generation, left as it is"),
                std::string::npos)
          << forced.out;
    } else {
      EXPECT_EQ(game.read(c.file), game.read("backups/" + name + "/" + c.file));
    }
    EXPECT_EQ(game.read(otherFile), game.read("backups/" + name + "/" + otherFile));
  }
}

// A copy swapped for a huge sparse file is refused before it is read, even with --force: the
// restore would otherwise read all of it into memory.
TEST(GenerationsE2ETest, ACopyLargerThanAnyGameFileIsNeverRead) {
  const Game game;
  game.mustRun(ordedit, {"set", "Gandalf", "kills=5"});
  const std::string name = nameOf(game.backups(ordedit).at(0));
  fs::resize_file(game.game() / "backups" / name / "players.dat", std::uintmax_t{5} << 30);
  const std::string before = game.read("players.dat");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"restore", name}, {"restore", "--force", name}}) {
    const auto refused = e2e::runPiped(ordedit, arguments, game.root());
    EXPECT_EQ(refused.status.code, 2) << refused.err;
    EXPECT_NE(refused.err.find("/players.dat holds 5368709120 bytes, more than any file of the "
                               "game (4 GiB); it was not read"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(game.read("players.dat"), before);
  }
}

// Whatever stands at a generation's manifest, the generation is listed as of unknown kind and
// every run goes on: restore puts it back, and a set's prune removes it whole.
TEST(GenerationsE2ETest, APlantedManifestStopsNothing) {
  const std::pair<const char*, std::function<void(const fs::path&)>> plants[] = {
      {"garbage", [](const fs::path& m) { std::ofstream(m, std::ios::binary) << "\x1b[2J\xff"; }},
      {"a huge size", [](const fs::path& m) { fs::resize_file(m, std::uintmax_t{1} << 40); }},
  };
  for (const auto& [what, plant] : plants) {
    SCOPED_TRACE(what);
    const Game game;
    game.mustRun(ordedit, {"set", "Gandalf", "kills=5"});
    const std::string name = nameOf(game.backups(ordedit).at(0));
    plant(game.game() / "backups" / name / ".ordedit-manifest");
    const auto listed = game.backups(ordedit);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(kindOf(listed[0]), "unknown") << listed[0];
    const auto json = e2e::runPiped(ordedit, {"backups", "--json"}, game.root());
    EXPECT_NE(json.out.find("\"kind\":\"unknown\""), std::string::npos) << json.out;
    game.mustRun(ordedit, {"restore", name});
    game.mustRun(ordedit, {"set", "--keep", "1", "--keep-days", "0", "Gandalf", "kills=9"});
    EXPECT_EQ(game.backups(ordedit).size(), 1u);
    EXPECT_FALSE(fs::exists(game.game() / "backups" / name));
  }
}

// The manifest is synced before the generation takes its name: a run killed at that sync
// leaves no new generation listed, and the next run clears what it left.
TEST(GenerationsE2ETest, AGenerationKilledAtItsManifestsSyncHasNoName) {
  const Game game;
  game.mustRun(ordmon, {"set", "1", "add", "Elf"});
  const auto before = game.backups(ordmon);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(kindOf(before[0]), "set");
  killedAt(game, "fsync", ordmon, {"set", "1", "add", "Orc"}, ".ordmon-manifest");
  EXPECT_EQ(game.backups(ordmon), before);
  EXPECT_EQ(game.read("monsters.1"), " 2 \r\nGoblin\r\nElf\r\n");
  game.mustRun(ordmon, {"set", "1", "add", "Orc"});
  const auto after = game.backups(ordmon);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(sortedEntries(game), (std::vector<std::string>{nameOf(after[0]), nameOf(after[1])}));
}

}  // namespace
