/*
 * Measures what the backups made at a start cost in time and in disk space, on benchmark games
 * written for the purpose. The timed part runs the backup beside two yardsticks, a cp of the two
 * data files and the same cp followed by a sync, and reports the one set of backup times against
 * each. The disk part uses a game of its own, where repeated starts find nothing changed. A timed
 * step that fails throws, so its time never enters a figure.
 */
#include "backup_figures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backup_generations.h"
#include "bench_game.h"
#include "game_directory.h"
#include "ordedit.h"
#include "pty_steps.h"
#include "session.h"

extern char** environ;

namespace bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program found through PATH and returns once it has ended; a failed start, a death by
// signal or a nonzero exit status throws. The argv pointers point into `arguments`, which is held
// by value and so outlives the call that uses them.
void runProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + arguments[0]);
  const int status = waitForChild(child, std::chrono::minutes(5), arguments[0], nullptr);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments[0] + " failed");
}

// cp of both data files into `into`, as a program; with `synced`, then sync of the copies, the
// least a copy costs that lasts through a power cut.
double copySeconds(const test_support::GameDirectory& game, const fs::path& into, bool synced) {
  // The target is emptied before the clock starts, so every run creates its copies anew and the
  // clean-up is not timed.
  fs::remove_all(into);
  fs::create_directory(into);
  const auto start = Clock::now();
  runProgram(
      {"cp", game.file("namelist.dat").string(), game.file("players.dat").string(), into.string()});
  if (synced)
    runProgram({"sync", (into / "namelist.dat").string(), (into / "players.dat").string()});
  return secondsSince(start);
}

// A start's backups after the game changed one record since the last: the copies beside the
// files and a new generation.
double startSeconds(const test_support::GameDirectory& game, int run) {
  {
    const int fd = open(game.file("players.dat").c_str(), O_WRONLY | O_CLOEXEC);
    // Successive runs write different digits, 9 giving '9' and 10 giving '0', so each start finds
    // players.dat changed by one byte.
    const char changed = static_cast<char>('0' + run % 10);
    if (fd < 0 || pwrite(fd, &changed, 1, 100) != 1) throw std::runtime_error("players.dat");
    close(fd);
  }
  const storage::GameDirectory directory(game.prefix());
  // The clock starts only now, which keeps the write above and the opening of the directory out of
  // the time.
  const auto start = Clock::now();
  const storage::StartReport report = ordedit::backUpPlayerFiles(directory, {3});
  const double seconds = secondsSince(start);
  // Any line in the report counts as a failure here, and the first one becomes the message.
  if (!report.lines.empty()) throw std::runtime_error("the start's backups: " + report.lines[0]);
  return seconds;
}

// The bytes the files under `directory` take on the disk, each file once however many names
// it has.
std::uintmax_t diskBytesUnder(const fs::path& directory) {
  // Device and inode together identify a file, so a second hard link to it adds nothing to the
  // sum.
  std::set<std::pair<dev_t, ino_t>> seen;
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    struct stat info {};
    // lstat does not follow symbolic links, so a link is skipped rather than counted as its
    // target.
    if (lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // st_blocks counts units of 512 bytes whatever the file system's block size: a file with 8
    // blocks takes 4096 bytes, even if it holds only 100.
    if (seen.emplace(info.st_dev, info.st_ino).second)
      bytes += static_cast<std::uintmax_t>(info.st_blocks) * 512;
  }
  return bytes;
}

Figure diskFigure(std::size_t players) {
  const test_support::GameDirectory game;
  writeBenchGame(game, players);
  const storage::GameDirectory directory(game.prefix());
  constexpr int starts = 4;
  // No data is written between these starts, so the space measured afterwards shows whether
  // unchanged files are stored again. With 10 MB of data, a ratio of 1.1 leaves room for 11 MB of
  // backups.
  for (int start = 0; start < starts; ++start) ordedit::backUpPlayerFiles(directory, {10});
  const double data = static_cast<double>(fs::file_size(game.file("namelist.dat")) +
                                          fs::file_size(game.file("players.dat")));
  Figure figure{"Disk used by backups/ after " + std::to_string(starts) +
                    " starts that changed nothing, " + std::to_string(players) + " records",
                static_cast<double>(diskBytesUnder(game.game() / "backups")) / 1e6,
                data / 1e6,
                "MB",
                "the data files' own size",
                Goal::ratioAtMost,
                1.1};
  return figure;
}

}  // namespace

std::vector<Figure> backupFigures(std::size_t players, int runs) {
  std::vector<Figure> figures;
  {
    const test_support::GameDirectory game;
    writeBenchGame(game, players);
    const fs::path copies = game.root() / "cp-target";
    // Its time is dropped. It writes the digit '0' and the first timed run writes '1', so that run
    // already has a change to back up.
    startSeconds(game, 0);  // the first generation, and the files in the page cache
    std::vector<double> starts;
    std::vector<double> cps;
    std::vector<double> syncedCps;
    // The three measurements take turns within a run, so a slow spell of the machine does not fall
    // on one series alone.
    for (int run = 1; run <= runs; ++run) {
      starts.push_back(startSeconds(game, run) * 1000);
      cps.push_back(copySeconds(game, copies, false) * 1000);
      syncedCps.push_back(copySeconds(game, copies, true) * 1000);
    }
    const std::string what =
        "From the notice's key to the list: the start's backups and generation, " +
        std::to_string(players) + " records, warm cache";
    figures.push_back(timedFigure(what, starts, cps, "ms", "one cp of namelist.dat and players.dat",
                                  Goal::ratioAtMost, 1.5));
    figures.push_back(timedFigure(what, starts, syncedCps, "ms",
                                  "one cp of the same files and a sync of the copies",
                                  Goal::ratioAtMost, 1.5));
  }
  figures.push_back(diskFigure(players));
  return figures;
}

}  // namespace bench
