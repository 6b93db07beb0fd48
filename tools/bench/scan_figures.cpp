/*
 * Times scans of a generated players.dat and measures peak memory, and turns both into Figure
 * records that hold a measured value, an anchor value and a goal. Scans inside this process go
 * through secondsOf; whole programs are started by runInto, which waits for them and returns their
 * peak memory, so one run can give both time and memory. The browser's memory is instead read from
 * a live terminal session. Each timed part first reads the file once with cat, so that the disk
 * does not count in the times. A wrong result or a failed program throws, and no figures are
 * returned.
 */
#include "scan_figures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "backup_generations.h"
#include "bench_game.h"
#include "game_lock.h"
#include "player_file.h"
#include "pty_steps.h"
#include "session.h"

// Passed to posix_spawnp, so that the programs under measure run in the bench's own environment.
extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto longStep = 300s;  // a step that reads or copies the whole big file

// The steady clock is not moved by changes to the system time. An exception from the work passes
// through, so a failed run leaves no time behind.
double secondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Needs at least one run, because median throws on an empty list.
double medianSeconds(int runs, const std::function<void()>& work) {
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) seconds.push_back(secondsOf(work));
  return median(seconds);
}

// Runs a program with its standard output on the file `output` (made or emptied); gives its
// peak resident memory in KiB. An exit status above `highestStatus` is a failure.
long runInto(const std::string& output, const std::vector<std::string>& arguments,
             int highestStatus = 0) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file is opened in the child as its standard output; the bench's own output stays where it
  // was.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The pointers borrow the strings of `arguments`, which outlive the spawn. The list must end
  // with a null pointer.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  // Searches PATH, so a bare "cat" works. The error comes back as the return value, not through
  // errno.
  const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  // Released before the result is looked at, so that a failed start frees it too.
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + arguments[0]);
  rusage usage{};
  const int status = waitForChild(child, std::chrono::minutes(5), arguments[0], &usage);
  // A program ended by a signal fails here as well, whatever `highestStatus` is.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > highestStatus)
    throw std::runtime_error(arguments[0] + " " + arguments.back() + " failed");
  return usage.ru_maxrss;
}

long runToNull(const std::vector<std::string>& arguments, int highestStatus = 0) {
  return runInto("/dev/null", arguments, highestStatus);
}

// cat FILE > /dev/null, as a separate program.
void catToNull(const std::string& path) {
  runToNull({"cat", path});
}

// A backup generation of the game's player files, unless the newest holds them already.
void keepGeneration(const test_support::GameDirectory& game) {
  // The lock object lives until the function returns, so it is gone before the caller starts a
  // diff on the same game.
  const storage::GameDirectory directory(game.prefix());
  const storage::GameLock lock(directory, ordedit::playerFiles);
  storage::makeGeneration(lock, storage::GenerationKind::start, storage::KeptGenerations{});
}

// A megabyte is 1,000,000 bytes here: 500,000,000 bytes in 2 s give 250.
double megabytesPerSecond(std::uintmax_t bytes, double seconds) {
  return static_cast<double>(bytes) / 1e6 / seconds;
}

// The division drops the remainder, so 1,999,999 bytes read as "1 MB".
std::string megabytesText(std::uintmax_t bytes) {
  return std::to_string(bytes / 1000000) + " MB";
}

// A scan's times beside cat's, the runs of the three taken in turn so that a noisy spell of
// the machine falls on all of them alike.
std::vector<Figure> scanFiguresOf(std::size_t players, int runs) {
  const test_support::GameDirectory game;
  writeBenchGame(game, players);
  const std::string path = (game.game() / "players.dat").string();
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  catToNull(path);  // brings the file into the page cache

  const storage::GameDirectory gameDirectory(game.prefix());
  // The last player is the furthest a search from the start of the file has to go.
  const std::string lastAlias = benchAlias(players);
  std::vector<double> find;
  std::vector<double> count;
  std::vector<double> cat;
  for (int run = 0; run < runs; ++run) {
    // Seconds times 1000 give the milliseconds of the figure. The check of the result is part of
    // the timed work, but it is only a comparison beside a scan of the file.
    find.push_back(1000 * secondsOf([&] {
                     const auto found = ordedit::findRecord(gameDirectory, lastAlias);
                     if (!found || found->number != static_cast<long>(players))
                       throw std::runtime_error("the last player was not found");
                   }));
    // The expected number is the count of multiples of deletedEvery below `players`, as the last
    // record is never a deleted one. If deletedEvery were 4, 101 players would give 100 / 4 = 25.
    count.push_back(1000 * secondsOf([&] {
                      if (ordedit::countDeletedRecords(gameDirectory) !=
                          (players - 1) / deletedEvery)
                        throw std::runtime_error("the deleted accounts count is wrong");
                    }));
    // Cat's time includes starting a process and waiting for it, which the two scans in this
    // process do not have.
    cat.push_back(1000 * secondsOf([&] { catToNull(path); }));
  }

  const std::string anchorName = "cat of the same file, " + std::to_string(runs) + " runs";
  // Both figures share the one list of cat times. The limit of 1.0 asks that a scan take no longer
  // than cat; the minima go along beside the medians.
  const auto figureOf = [&](std::string what, const std::vector<double>& times) {
    return Figure{std::move(what),   median(times), median(cat),      "ms",          anchorName,
                  Goal::ratioAtMost, 1.0,           minimumOf(times), minimumOf(cat)};
  };
  const std::string file = std::to_string(players) + " records (" + megabytesText(bytes) + ")";
  return {
      figureOf("findRecord for the last of " + file + ", warm cache", find),
      figureOf("The deleted accounts count (countDeletedRecords) over " + file + ", warm cache",
               count),
  };
}

// Looks for the text anywhere on the screen, so a text left over from an earlier step satisfies it
// at once. The long limit leaves room for steps that work through the whole big file.
void expectOnScreen(e2e::PtySession& session, std::string_view text) {
  if (!session.waitUntil([&] { return session.screenContains(text); }, longStep))
    throw std::runtime_error("the screen never showed \"" + std::string(text) + "\":\n" +
                             session.screenText());
}

// Peak resident memory of one ORDEDIT session, in MB: at the list question after the
// backups, after one visit of the deleted accounts browser and after three.
struct BrowserPeaks {
  double atList;
  double oneVisit;
  double threeVisits;
};

// The kernel's figure is a high-water mark that does not fall when memory is given back, so later
// readings in a session are never lower. KiB become MB of 1,000,000 bytes: 10,000 KiB give 10.24.
double peakMegabytes(const e2e::PtySession& session) {
  return static_cast<double>(peakResidentKiB(session.pid())) * 1024 / 1e6;
}

// One visit: the count, the first deleted record, a step on and a step back, and quit.
void visitDeletedAccounts(e2e::PtySession& session) {
  session.sendBytes("3\r");  // the entry after the bench game's two players
  expectOnScreen(session, "deleted account(s) were found");
  session.sendBytes(" ");
  expectOnScreen(session, "Press a command letter.");
  // The prompt has been seen already and cannot tell when a step is done, so the steps on and back
  // wait for quiet output instead.
  sendAndSettle(session, ">");
  sendAndSettle(session, "<");
  session.sendBytes("q");
  expectOnScreen(session, "What is the number to edit");
  // The question may appear before the rest of the list is drawn; the next keys or the memory
  // reading should come after that.
  settle(session);
}

// All three readings come from one process and must be taken in this order, because each peak
// includes everything before it. The list's reading comes after the backups, so that their memory
// belongs to the baseline and not to the browser.
BrowserPeaks browserPeaks(const std::string& ordedit, const test_support::GameDirectory& game) {
  e2e::PtySession session(launchOf(ordedit, game.root()));
  expectOnScreen(session, "Press any key");
  session.sendBytes(" ");  // starts the backups
  expectOnScreen(session, "What is the number to edit");
  settle(session);
  // The second and third visits run without a reading between them. Growth from one visit to three
  // shows memory that is kept from visit to visit.
  BrowserPeaks peaks{};
  peaks.atList = peakMegabytes(session);
  visitDeletedAccounts(session);
  peaks.oneVisit = peakMegabytes(session);
  visitDeletedAccounts(session);
  visitDeletedAccounts(session);
  peaks.threeVisits = peakMegabytes(session);
  return peaks;
}

std::vector<Figure> browserFigures(const std::string& ordedit, std::size_t players, int runs) {
  const test_support::GameDirectory game;
  writeBenchGame(game, players, 1);  // every record deleted but the last
  const std::string file = megabytesText(std::filesystem::file_size(game.game() / "players.dat"));
  std::vector<double> atList;
  std::vector<double> oneVisit;
  std::vector<double> threeVisits;
  // Each round starts a new ORDEDIT process, so its peak starts afresh; the game directory is the
  // same for all rounds.
  for (int run = 0; run < runs; ++run) {
    const BrowserPeaks peaks = browserPeaks(ordedit, game);
    atList.push_back(peaks.atList);
    oneVisit.push_back(peaks.oneVisit);
    threeVisits.push_back(peaks.threeVisits);
  }
  // With a single session the minimum would only repeat the median, so NAN takes its place.
  const double listMin = runs > 1 ? minimumOf(atList) : NAN;
  // The anchor is the median at the list for both figures. The limit of 8 goes with
  // Goal::valueAtMost, where the timing figures use ratio goals.
  const auto figureOf = [&](const std::string& visits, const std::vector<double>& peaks) {
    return Figure{
        "Peak resident memory of ORDEDIT after " + visits + " of the deleted accounts browser, " +
            std::to_string(players - 1) + " deleted records (" + file + ")",
        median(peaks),
        median(atList),
        "MB",
        "the same session at the list, after the backups; " + std::to_string(runs) + " sessions",
        Goal::valueAtMost,
        8,
        runs > 1 ? minimumOf(peaks) : NAN,
        listMin};
  };
  return {figureOf("one visit", oneVisit), figureOf("three visits", threeVisits)};
}

// Whether the two files hold the same bytes.
bool sameBytes(const std::filesystem::path& one, const std::filesystem::path& other) {
  // A file that cannot be opened never reaches its end, so the result is then false.
  std::ifstream a(one, std::ios::binary);
  std::ifstream b(other, std::ios::binary);
  std::vector<char> blockA(1 << 20);
  std::vector<char> blockB(blockA.size());
  // Compares blocks of 1 MiB. A short last block ends the loop through the stream state, but is
  // compared first: files of 2.5 MiB take three rounds, the last with 524,288 bytes. Files of
  // exactly 2 MiB also take three, the last with none.
  while (a && b) {
    a.read(blockA.data(), static_cast<std::streamsize>(blockA.size()));
    b.read(blockB.data(), static_cast<std::streamsize>(blockB.size()));
    if (a.gcount() != b.gcount() ||
        !std::equal(blockA.begin(), blockA.begin() + a.gcount(), blockB.begin()))
      return false;
  }
  // Both streams must have stopped at the end of their file; a read error gives false.
  return a.eof() && b.eof();
}

}  // namespace

std::vector<Figure> scanFigures(const std::string& ordedit, const ScanRuns& runs) {
  std::vector<Figure> figures;
  // The figures come in the order of playerCounts, two for each size, with the browser's two after
  // them.
  for (const std::size_t players : runs.playerCounts)
    for (Figure& figure : scanFiguresOf(players, runs.runs)) figures.push_back(std::move(figure));
  for (Figure& figure : browserFigures(ordedit, runs.deletedPlayers, runs.browserRuns))
    figures.push_back(std::move(figure));
  return figures;
}

std::vector<Figure> subcommandFigures(const std::string& ordedit,
                                      const test_support::GameDirectory& smallGame,
                                      std::size_t smallPlayers,
                                      const test_support::GameDirectory& bigGame,
                                      std::size_t bigPlayers, int runs) {
  const std::string path = (bigGame.game() / "players.dat").string();
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  // Brings players.dat into the page cache before the first timed export, which would otherwise
  // pay for the disk.
  catToNull(path);
  const auto onGame = [&](const test_support::GameDirectory& game, const char* subcommand) {
    return std::vector<std::string>{ordedit, "--game", game.game().string(), subcommand};
  };
  // check exits with 1: every record that no entry of the two-line name list opens is a finding.
  constexpr int findingsFound = 1;
  // Each run overwrites the peak, so the figure holds that of the last run, while the time is the
  // median of all runs.
  long exportPeak = 0;
  const double exported =
      medianSeconds(runs, [&] { exportPeak = runToNull(onGame(bigGame, "export")); });
  const double checked =
      medianSeconds(runs, [&] { runToNull(onGame(bigGame, "check"), findingsFound); });
  const double cat = medianSeconds(runs, [&] { catToNull(path); });
  // The small game's export is run once, for its memory only. Set beside the big game's peak, it
  // shows whether memory grows with the file.
  const long smallPeak = runToNull(onGame(smallGame, "export"));
  // diff reads the file and its copy in a generation side by side, every record compared: the
  // two hold the same bytes. A first run brings the copy into the page cache.
  keepGeneration(bigGame);
  keepGeneration(smallGame);
  runToNull(onGame(bigGame, "diff"));
  long diffPeak = 0;
  const double diffed = medianSeconds(runs, [&] { diffPeak = runToNull(onGame(bigGame, "diff")); });
  const long smallDiffPeak = runToNull(onGame(smallGame, "diff"));

  // Every rate counts bytes of players.dat read, not bytes written; diff reads two such files,
  // hence twice the size. For a file of 1000 MB, a diff of 20 s gives 2000 / 20 = 100 MB/s. With
  // cat at 5000 MB/s that is a ratio of 0.02, just at its goal.
  const std::string records = std::to_string(bigPlayers) + " records";
  const std::string anchorName = "cat of the file, median of " + std::to_string(runs);
  return {
      {"ordedit export (CSV, to /dev/null) of " + records + ", warm cache",
       megabytesPerSecond(bytes, exported), megabytesPerSecond(bytes, cat), "MB/s", anchorName,
       Goal::ratioAtLeast, 0.015},
      {"ordedit check of the same file (a finding for each record no entry opens)",
       megabytesPerSecond(bytes, checked), megabytesPerSecond(bytes, cat), "MB/s", anchorName,
       Goal::ratioAtLeast, 0.02},
      {"Peak resident memory of that export", static_cast<double>(exportPeak) / 1024,
       static_cast<double>(smallPeak) / 1024, "MB",
       "export of " + std::to_string(smallPlayers) + " records", Goal::ratioAtMost, 1.5},
      {"ordedit diff of the same file against its copy in a generation (both files read)",
       megabytesPerSecond(2 * bytes, diffed), megabytesPerSecond(bytes, cat), "MB/s", anchorName,
       Goal::ratioAtLeast, 0.02},
      {"Peak resident memory of that diff", static_cast<double>(diffPeak) / 1024,
       static_cast<double>(smallDiffPeak) / 1024, "MB",
       "diff of " + std::to_string(smallPlayers) + " records", Goal::ratioAtMost, 1.5},
  };
}

std::vector<Figure> exportFigures(const std::string& ordedit, const ExportAnchors& anchors,
                                  const test_support::GameDirectory& bigGame,
                                  std::size_t bigPlayers, int runs) {
  // One output format: the export's command line, the converter's command line, the converter's
  // source name for messages, and the least allowed ratio of the export's rate to the converter's.
  struct Form {
    std::string what;
    std::vector<std::string> exporting;
    std::vector<std::string> converting;
    std::string converter;
    double limit;
  };
  const std::string game = bigGame.game().string();
  const std::string records = std::to_string(bigPlayers) + " records";
  const Form forms[] = {
      {"ordedit export --json of " + records,
       {ordedit, "--game", game, "export", "--json"},
       {anchors.json, game},
       "json_anchor.c",
       0.8},
      {"ordedit export (CSV) of " + records,
       {ordedit, "--game", game, "export"},
       {anchors.csv, game},
       "csv_anchor.c",
       0.9},
  };
  // An anchor that no longer writes what the export writes measures something else.
  const std::filesystem::path exported = bigGame.root() / "exported";
  const std::filesystem::path converted = bigGame.root() / "converted";
  // Both forms use the same two files, as runInto empties them at each start. This happens before
  // any timing, so a converter that differs stops the bench early.
  for (const Form& form : forms) {
    runInto(exported.string(), form.exporting);
    runInto(converted.string(), form.converting);
    if (!sameBytes(exported, converted))
      throw std::runtime_error(form.converter + " no longer writes what " + form.what + " writes");
  }
  std::filesystem::remove(exported);
  std::filesystem::remove(converted);

  const std::string path = (bigGame.game() / "players.dat").string();
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  // Reads the file again, because the outputs written above may have pushed it out of the page
  // cache.
  catToNull(path);
  // One list of rates for each form, at the same index as in `forms`.
  std::vector<std::vector<double>> exporting(std::size(forms));
  std::vector<std::vector<double>> converting(std::size(forms));
  // A round runs the JSON export, its converter, the CSV export and its converter, so that a slow
  // spell of the machine does not fall on one side alone.
  for (int run = 0; run < runs; ++run) {
    for (std::size_t i = 0; i < std::size(forms); ++i) {
      // Both sides divide the same size of players.dat by their time, so the ratio of rates is the
      // inverse ratio of times. A limit of 0.8 lets the export take up to 1 / 0.8 = 1.25 times as
      // long as the converter.
      exporting[i].push_back(
          megabytesPerSecond(bytes, secondsOf([&] { runToNull(forms[i].exporting); })));
      converting[i].push_back(
          megabytesPerSecond(bytes, secondsOf([&] { runToNull(forms[i].converting); })));
    }
  }
  std::vector<Figure> figures;
  for (std::size_t i = 0; i < std::size(forms); ++i)
    figures.push_back(timedFigure(
        forms[i].what + " (to /dev/null), warm cache", exporting[i], converting[i], "MB/s",
        "plain C converter writing the same bytes (tools/bench/" + forms[i].converter + "), " +
            std::to_string(runs) + " runs in turn",
        Goal::ratioAtLeast, forms[i].limit));
  return figures;
}

}  // namespace bench
