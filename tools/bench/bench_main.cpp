// The bench: measures what the operator feels and what the machine pays, each figure beside
// an anchor measured in the same run, prints one table and writes it as a Markdown page.
//
//   bench_driver [--short] [--output FILE]
//
// --short runs small sizes and few repetitions, so that the bench itself is tested; it never
// fails on a goal. Without it, the exit status is 1 when a goal was missed.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "backup_figures.h"
#include "bench_game.h"
#include "figure.h"
#include "scan_figures.h"
#include "session.h"
#include "terminal_figures.h"

namespace {

struct Options {
  bool isShort = false;
  std::filesystem::path output;  // empty: print only
};

// The small game has this size in short and full runs alike. At the default of one deleted in
// 1000, none of its records is deleted.
constexpr std::size_t smallPlayers = 20;

// How large the games are and how often a figure is measured. bigPlayers sizes the game for peak
// memory, subcommands, exports and backups; scans.runs is also handed to the last three of these.
struct Sizes {
  bench::TerminalRuns terminal;
  std::size_t bigPlayers;
  bench::ScanRuns scans;
};

// A full run keeps the defaults of TerminalRuns. Its big game holds 1,000,000 records of 240
// bytes, 240 MB in players.dat, where a short run's 10,000 records take 2.4 MB.
Sizes sizesFor(bool isShort) {
  if (!isShort)
    return {bench::TerminalRuns{}, 1'000'000, {{1'000'000, 5'000'000}, 5'000'000, 7, 3}};
  return {bench::TerminalRuns{3, 10, 3, std::chrono::seconds(1)}, 10'000, {{10'000}, 10'000, 2, 1}};
}

// Returns false after printing the usage for an argument it does not know. Options may be partly
// filled in by then, so the caller must not go on with them.
bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--short") {
      options.isShort = true;
    } else if (argument == "--output" && i + 1 < argc) {
      options.output = std::filesystem::absolute(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bench_driver [--short] [--output FILE]\n");
      return false;
    }
  }
  return true;
}

// The local date. Its ten characters and the terminator fit in the 16 bytes.
std::string today() {
  char text[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}

// The page is the heading, the table and notes on how each figure is measured. Apart from the
// date, the CPU count, the short run mark and deletedEvery, the notes are fixed text: a change to
// how something is measured has to be made here by hand as well. hardware_concurrency may give 0
// where the count is not known. The newline after the table leaves a blank line, without which
// Markdown would not end the table before the list.
std::string pageText(const std::string& table, bool isShort) {
  return "# Performance\n\n"
         "Measured by `make bench` (tools/bench/) on " +
         today() + ", " + std::to_string(std::thread::hardware_concurrency()) + " CPUs" +
         (isShort ? ", short run" : "") +
         ". The machines are shared and noisy, so every figure stands beside an anchor measured "
         "in the same run, and the goal is set on the ratio where there is one.\n\n" +
         table +
         "\n"
         "- Terminal figures run the programs in a pseudo-terminal at 80x25 (TERM "
         "xterm-256color) read back through a terminal emulator. The anchor is a minimal "
         "ncursesw program (tools/bench/minimal_curses.cpp) set up as the programs are: it "
         "paints one full colour screen and echoes each key, or draws pictures taken from "
         "ORDEDIT's own screens (the notice for the start-up; the screens before and after a "
         "key for curses' own bytes for the same change).\n"
         "- A figure measured over several runs gives their median and their least (min).\n"
         "- CPU while waiting is user plus system time from /proc/PID/stat, read when the "
         "program has reached the wait and again at its end. CPU per key is the process's CPU "
         "time from /proc/PID/schedstat over the timed keys, divided by their number.\n"
         "- A key is timed from the write of its bytes until the cells it changes, and the "
         "cursor, show the new picture. The keys of ORDEDIT and of the minimal program are "
         "timed a round of each in turn, so that both see the same load.\n"
         "- The lower bound for a redraw is computed from the two pictures: for each run of "
         "changed cells on a row the shortest cursor move (absolute, relative, CR, LF, or "
         "writing a short gap again), a colour change wherever the colour differs from the one "
         "in force, the glyph bytes (UTF-8) or an erase of a run of blanks, and a last move of "
         "the cursor; or a clear in black and the same for every cell that is not a black "
         "blank, where that is fewer. The colour in force at the start is not shown by the "
         "picture: the first changed cell is counted one change of what it shows. The first "
         "frame of the edit screen is counted from the list screen it replaces, the notice "
         "from a fresh terminal.\n"
         "- The scans run in-process on a players.dat of invented records (one in " +
         std::to_string(bench::deletedEvery) +
         " deleted), after cat has brought it into the page cache; cat writes to /dev/null. "
         "The runs of each scan and of cat are taken in turn; the ratio is of the medians. "
         "ordedit export and check run as programs on the same file (--game), their output on "
         "/dev/null; the peak memory of a program run is its ru_maxrss. The export's other anchors "
         "are plain C programs (tools/bench/json_anchor.c, csv_anchor.c) that read the same "
         "files and write the same bytes, each text byte through a table; before the runs each "
         "one's output is compared with the export's, byte for byte, and the bench stops when "
         "they differ. Their runs and the export's are taken in turn.\n"
         "- The deleted accounts browser's memory is VmHWM of ORDEDIT on a players.dat whose "
         "records are all deleted but the last; each visit shows the count, the first record, "
         "steps on and back, and quits to the list. Its anchor is the same session's VmHWM at "
         "the list question, after the backups have copied the file.\n"
         "- Peak memory is VmHWM of /proc/PID/status after ORDEDIT has backed the file up, "
         "found the last player and counted the deleted accounts.\n"
         "- The start's backups run in-process (ordedit::backUpPlayerFiles) on the big game, "
         "one byte of players.dat changed before each, so that each makes a generation; they "
         "sync what they write, cp does not. The runs and cp's are taken in turn. The disk of "
         "backups/ counts each file's blocks once however many names it has.\n";
}

// Measures group by group, and the order of the calls is the order of the table's rows. Nothing is
// printed or written until all groups are done, so an exception from one of them leaves an earlier
// page as it was. Returns the exit status: 1 for a missed goal in a full run, otherwise 0.
int runBench(const Options& options) {
  const Sizes sizes = sizesFor(options.isShort);
  const bench::Programs programs{ORDEDIT_PATH, ORDMON_PATH, MINIMAL_CURSES_PATH};
  std::vector<bench::Figure> figures;
  {
    // The inner block ends this game's directory object before the scans start.
    const test_support::GameDirectory game;
    bench::writeBenchGame(game, smallPlayers);
    for (auto& figure : bench::idleCpuFigures(programs, game, sizes.terminal))
      figures.push_back(figure);
    for (auto& figure : bench::startUpFigures(programs, game, sizes.terminal))
      figures.push_back(figure);
    for (auto& figure : bench::editScreenFigures(programs, game, sizes.terminal))
      figures.push_back(figure);
  }
  for (auto& figure : bench::scanFigures(programs.ordedit, sizes.scans)) figures.push_back(figure);
  {
    // One big game serves the peak memory, the subcommands and the exports, which saves writing
    // its records three times. The block ends it before the backups are measured.
    const test_support::GameDirectory bigGame;
    bench::writeBenchGame(bigGame, sizes.bigPlayers);
    figures.push_back(bench::peakMemoryFigure(programs, bigGame, sizes.bigPlayers));
    // A new small game, since the first one ended with its block.
    const test_support::GameDirectory smallGame;
    bench::writeBenchGame(smallGame, smallPlayers);
    for (auto& figure : bench::subcommandFigures(programs.ordedit, smallGame, smallPlayers, bigGame,
                                                 sizes.bigPlayers, sizes.scans.runs))
      figures.push_back(figure);
    for (auto& figure : bench::exportFigures(programs.ordedit, {JSON_ANCHOR_PATH, CSV_ANCHOR_PATH},
                                             bigGame, sizes.bigPlayers, sizes.scans.runs))
      figures.push_back(figure);
  }

  // Backups get a player count and no game directory: their runs change players.dat, which the
  // figures above share.
  for (auto& figure : bench::backupFigures(sizes.bigPlayers, sizes.scans.runs))
    figures.push_back(figure);

  const std::string table = bench::tableText(figures);
  // The table goes out before the page is opened, so the figures are still seen when the page
  // cannot be written.
  std::fputs(table.c_str(), stdout);
  if (!options.output.empty()) {
    std::ofstream page(options.output, std::ios::trunc);
    page << pageText(table, options.isShort);
    // A failed open or write leaves the stream in a failed state, so this one check covers them as
    // well as the flush.
    if (!page.flush()) throw std::runtime_error("cannot write " + options.output.string());
  }
  // Missed goals are counted in a short run too, but there the count is only printed and the
  // status stays 0.
  int missed = 0;
  for (const auto& figure : figures) missed += bench::goalMet(figure) ? 0 : 1;
  if (missed == 0) return 0;
  std::printf("%d goal(s) missed%s\n", missed, options.isShort ? " (not enforced: short run)" : "");
  return options.isShort ? 0 : 1;
}

}  // namespace

// Exit status 2 means that the bench itself did not finish, for bad arguments or an exception, and
// so stays apart from the 1 of a missed goal.
int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) return 2;
  // Catching here makes sure that the stack is unwound, so the game directories' destructors run
  // when a measurement throws.
  try {
    return runBench(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_driver: %s\n", error.what());
    return 2;
  }
}
