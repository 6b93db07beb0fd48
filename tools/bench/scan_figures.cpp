#include "scan_figures.h"

#include <fcntl.h>
#include <spawn.h>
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

// cat FILE > /dev/null, as a separate program.
void catToNull(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const char* const argv[] = {"cat", path.c_str(), nullptr};
  pid_t child = 0;
  const int failed =
      posix_spawnp(&child, "cat", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start cat");
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cat failed");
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

}  // namespace bench
