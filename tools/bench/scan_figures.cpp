#include "scan_figures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "bench_game.h"
#include "player_file.h"
#include "pty_steps.h"
#include "state.h"

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double medianSeconds(int runs, const std::function<void()>& work) {
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) seconds.push_back(secondsOf(work));
  return median(seconds);
}

// Runs a program with its standard output on /dev/null; gives its peak resident memory in KiB.
// An exit status above `highestStatus` is a failure.
long runToNull(const std::vector<std::string>& arguments, int highestStatus = 0) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + arguments[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > highestStatus)
    throw std::runtime_error(arguments[0] + " " + arguments.back() + " failed");
  return usage.ru_maxrss;
}

// cat FILE > /dev/null, as a separate program.
void catToNull(const std::string& path) {
  runToNull({"cat", path});
}

double megabytesPerSecond(std::uintmax_t bytes, double seconds) {
  return static_cast<double>(bytes) / 1e6 / seconds;
}

}  // namespace

std::vector<Figure> scanFigures(const test_support::GameDirectory& bigGame, std::size_t bigPlayers,
                                int runs) {
  const std::string path = (bigGame.game() / "players.dat").string();
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  catToNull(path);  // brings the file into the page cache

  ordedit::EditorState state;
  state.gameDirectory = bigGame.prefix();
  const std::string lastAlias = benchAlias(bigPlayers);
  const double find = medianSeconds(runs, [&] {
    if (!ordedit::findPlayerByAlias(state, lastAlias) ||
        state.foundRecordNumber != static_cast<long>(bigPlayers))
      throw std::runtime_error("the last player was not found");
  });
  const double deleted = medianSeconds(runs, [&] {
    if (ordedit::findDeletedRecords(state).size() != (bigPlayers - 1) / deletedEvery)
      throw std::runtime_error("the deleted accounts scan found a wrong number");
  });
  const double cat = medianSeconds(runs, [&] { catToNull(path); });

  const std::string size = std::to_string(bytes / 1000000) + " MB";
  const std::string anchorName = "cat of the file, median of " + std::to_string(runs);
  return {
      {"findPlayerByAlias for the last of " + std::to_string(bigPlayers) + " records (" + size +
           "), warm cache",
       megabytesPerSecond(bytes, find), megabytesPerSecond(bytes, cat), "MB/s", anchorName,
       Goal::ratioAtLeast, 0.7},
      {"The deleted accounts scan (findDeletedRecords) over the same file",
       megabytesPerSecond(bytes, deleted), megabytesPerSecond(bytes, cat), "MB/s", anchorName,
       Goal::ratioAtLeast, 0.7},
  };
}

std::vector<Figure> subcommandFigures(const std::string& ordedit,
                                      const test_support::GameDirectory& smallGame,
                                      std::size_t smallPlayers,
                                      const test_support::GameDirectory& bigGame,
                                      std::size_t bigPlayers, int runs) {
  const std::string path = (bigGame.game() / "players.dat").string();
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  catToNull(path);
  const auto onGame = [&](const test_support::GameDirectory& game, const char* subcommand) {
    return std::vector<std::string>{ordedit, "--game", game.game().string(), subcommand};
  };
  // check exits with 1: every record that no entry of the two-line name list opens is a finding.
  constexpr int findingsFound = 1;
  long exportPeak = 0;
  const double exported =
      medianSeconds(runs, [&] { exportPeak = runToNull(onGame(bigGame, "export")); });
  const double checked =
      medianSeconds(runs, [&] { runToNull(onGame(bigGame, "check"), findingsFound); });
  const double cat = medianSeconds(runs, [&] { catToNull(path); });
  const long smallPeak = runToNull(onGame(smallGame, "export"));

  const std::string records = std::to_string(bigPlayers) + " records";
  const std::string anchorName = "cat of the file, median of " + std::to_string(runs);
  return {
      {"ordedit export (CSV, to /dev/null) of " + records + ", warm cache",
       megabytesPerSecond(bytes, exported), megabytesPerSecond(bytes, cat), "MB/s", anchorName,
       Goal::ratioAtLeast, 0.01},
      {"ordedit check of the same file (a finding for each record no entry opens)",
       megabytesPerSecond(bytes, checked), megabytesPerSecond(bytes, cat), "MB/s", anchorName,
       Goal::ratioAtLeast, 0.02},
      {"Peak resident memory of that export", static_cast<double>(exportPeak) / 1024,
       static_cast<double>(smallPeak) / 1024, "MB",
       "export of " + std::to_string(smallPlayers) + " records", Goal::ratioAtMost, 1.5},
  };
}

}  // namespace bench
