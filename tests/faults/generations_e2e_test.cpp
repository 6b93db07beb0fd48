// Backup generations of the two built programs on one game: each counts, prunes and lists only
// its own, and a removal that a kill interrupted (the fault shim stalls it at the removal of a
// generation's second file, and the test kills it there) leaves no generation listed half
// there; the next run clears what it left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

struct Game : test_support::GameDirectory {
  Game() {
    write("namelist.dat", "Sysop One ~Gandalf\r\n");
    test_support::PlayerFields gandalf;
    gandalf.alias = "Gandalf";
    write("players.dat", test_support::playerRecordBytes(gandalf));
    for (int level = 1; level <= 12; ++level)
      write("monsters." + std::to_string(level), " 1 \r\nGoblin\r\n");
  }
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

// The program, the fault shim preloaded, stalled at the first unlink of a file whose name holds
// `stallPath`; killed there.
void killedAtUnlink(const Game& game, const std::string& program,
                    const std::vector<std::string>& arguments, const std::string& stallPath) {
  const fs::path stallFile = game.root() / "stalled";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("LD_PRELOAD", FAULT_SHIM_PATH, 1);
    setenv("ORD_FAULT_STALL_CALL", "unlink", 1);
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
  EXPECT_TRUE(fs::exists(stallFile)) << "the run never reached the unlink of " << stallPath;
  fs::remove(stallFile);
}

// A generation leaves its name before its files go: killed half-way through removing one, the
// run leaves no generation that lacks some of its files, and the next run clears the rest.
TEST(GenerationsE2ETest, ARemovalKilledHalfWayLeavesNoHalfGenerationListed) {
  const Game game;
  game.mustRun(ordmon, {"set", "1", "add", "Elf"});
  const auto first = game.backups(ordmon);
  ASSERT_EQ(first.size(), 1u);

  // Its new generation made, the run prunes the first: killed after its monsters.1 went.
  killedAtUnlink(game, ordmon, {"set", "--keep", "1", "1", "add", "Orc"}, "monsters.2");
  const auto listed = game.backups(ordmon);
  ASSERT_EQ(listed.size(), 1u) << listed.back();
  EXPECT_NE(nameOf(listed[0]), nameOf(first[0]));
  EXPECT_EQ(filesIn(listed[0]), 12u) << listed[0];
  EXPECT_TRUE(game.exists("backups/.old-" + nameOf(first[0]) + "/monsters.2"));
  EXPECT_EQ(game.read("monsters.1"), " 2 \r\nGoblin\r\nElf\r\n");  // killed before its save

  game.mustRun(ordmon, {"set", "1", "add", "Orc"});
  EXPECT_EQ(game.entriesOfBackups(), std::vector<std::string>{nameOf(listed[0])});
  EXPECT_EQ(game.read("monsters.1"), " 3 \r\nGoblin\r\nElf\r\nOrc\r\n");
}

}  // namespace
