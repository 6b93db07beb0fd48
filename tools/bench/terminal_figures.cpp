#include "terminal_figures.h"

#include <memory>
#include <stdexcept>
#include <thread>

#include "pty_steps.h"
#include "screen_diff.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto longStep = 300s;  // a step that reads or copies the whole big file
constexpr int minimalEchoRow = 12;
constexpr int minimalEchoColumn = 40;
constexpr int minimalBlue = 4;  // terminal colour index of the minimal program's background
constexpr char escapeKey = '\x1b';

const std::string minimalName = "minimal ncurses program";

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void expectOnScreen(e2e::PtySession& session, std::string_view text,
                    std::chrono::milliseconds deadline = e2e::defaultDeadline) {
  if (!session.waitUntil([&] { return session.screenContains(text); }, deadline))
    throw std::runtime_error("the screen never showed \"" + std::string(text) + "\":\n" +
                             session.screenText());
}

// The minimal program's one frame: every cell painted, the cursor at the echo place.
bool minimalFrameShown(const e2e::PtySession& session) {
  return session.cellAt(24, 80).background == minimalBlue &&
         session.cursorRow() == minimalEchoRow && session.cursorColumn() == minimalEchoColumn;
}

void awaitMinimalFrame(e2e::PtySession& session) {
  if (!session.waitUntil([&] { return minimalFrameShown(session); }))
    throw std::runtime_error("the minimal program never drew its screen");
}

// ORDEDIT's first frame: the notice, the last row painted, the cursor after its last word.
bool noticeShown(const e2e::PtySession& session) {
  return session.rowContains(4, "Press any key") && session.cellAt(24, 80).background == 0 &&
         session.cursorRow() == 4 && session.cursorColumn() == 14;
}

// From the notice to the list question (the key starts the backups).
void passNotice(e2e::PtySession& session, std::chrono::milliseconds deadline) {
  expectOnScreen(session, "Press any key");
  session.sendBytes(" ");
  expectOnScreen(session, "What is the number to edit", deadline);
  settle(session);
}

constexpr std::string_view editScreenPrompt = "Press a command letter.";

// Two keys that take a screen to a second picture and back again, sent in turn. The
// pictures are learnt once with the output left to settle; the timed presses then wait only
// until the cells that change, and the cursor, show the expected picture.
struct KeyPairRun {
  std::vector<double> forthMilliseconds;
  std::vector<double> backMilliseconds;
  std::size_t forthBytes = 0;
  std::size_t forthLowerBound = 0;
};

struct Picture {
  std::vector<ChangedCell> cells;
  int cursorRow;
  int cursorColumn;
};

Picture pictureBetween(const Snapshot& from, const Snapshot& to) {
  Picture picture{changedCells(from, to), to.cursorRow, to.cursorColumn};
  if (picture.cells.empty()) throw std::runtime_error("a key of the pair changed nothing");
  return picture;
}

double timeKey(e2e::PtySession& session, std::string_view key, const Picture& picture) {
  const auto start = Clock::now();
  session.sendBytes(key);
  if (!session.waitUntil([&] {
        return showsCells(session, picture.cells, picture.cursorRow, picture.cursorColumn);
      }))
    throw std::runtime_error("no answer to a timed key:\n" + session.screenText());
  return millisecondsSince(start);
}

KeyPairRun runKeyPair(e2e::PtySession& session, std::string_view forth, std::string_view back,
                      int rounds) {
  settle(session);
  const Snapshot start = takeSnapshot(session);
  const std::size_t bytesBefore = session.outputBytes();
  sendAndSettle(session, forth);
  const Snapshot there = takeSnapshot(session);
  KeyPairRun run;
  run.forthBytes = session.outputBytes() - bytesBefore;
  run.forthLowerBound = lowerBoundBytes(start, there);
  sendAndSettle(session, back);
  const Snapshot again = takeSnapshot(session);
  const Picture forthPicture = pictureBetween(again, there);
  const Picture backPicture = pictureBetween(there, again);
  for (int round = 0; round < rounds; ++round) {
    run.forthMilliseconds.push_back(timeKey(session, forth, forthPicture));
    run.backMilliseconds.push_back(timeKey(session, back, backPicture));
  }
  return run;
}

double kibToMegabytes(long kib) {
  return static_cast<double>(kib) * 1024 / 1e6;
}

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A program brought to a wait for a key, with its CPU time when it got there.
struct Waiting {
  std::unique_ptr<e2e::PtySession> session;
  long ticksBefore = 0;
};

Waiting startWaiting(const e2e::Launch& launch, void (*bringToWait)(e2e::PtySession&)) {
  Waiting waiting{std::make_unique<e2e::PtySession>(launch)};
  bringToWait(*waiting.session);
  settle(*waiting.session);
  waiting.ticksBefore = cpuTicks(waiting.session->pid());
  return waiting;
}

void toMinimalWait(e2e::PtySession& session) {
  awaitMinimalFrame(session);
}

void toListQuestion(e2e::PtySession& session) {
  passNotice(session, e2e::defaultDeadline);
}

void toFieldPrompt(e2e::PtySession& session) {
  passNotice(session, e2e::defaultDeadline);
  session.sendBytes("1\r");
  expectOnScreen(session, editScreenPrompt);
  session.sendBytes("k");
  expectOnScreen(session, "How many kills");
}

void toMonsterCommand(e2e::PtySession& session) {
  expectOnScreen(session, "Press any key");
  session.sendBytes(" ");
  expectOnScreen(session, "Ord Mon 1.0");
}

}  // namespace

std::vector<Figure> idleCpuFigures(const Programs& programs,
                                   const test_support::GameDirectory& game,
                                   const TerminalRuns& runs) {
  // All four wait at the same time, so that the run costs one wait.
  std::vector<Waiting> waiting;
  waiting.push_back(startWaiting(launchOf(programs.minimal, game.root()), toMinimalWait));
  waiting.push_back(startWaiting(launchOf(programs.ordedit, game.root()), toListQuestion));
  waiting.push_back(startWaiting(launchOf(programs.ordedit, game.root()), toFieldPrompt));
  waiting.push_back(startWaiting(launchOf(programs.ordmon, game.root()), toMonsterCommand));
  std::this_thread::sleep_for(runs.idle);
  std::vector<double> used;
  for (const Waiting& each : waiting)
    used.push_back(static_cast<double>(cpuTicks(each.session->pid()) - each.ticksBefore));

  const std::string seconds =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(runs.idle).count()) + " s";
  const std::string anchorName = minimalName + " waiting " + seconds;
  std::vector<Figure> figures;
  const std::string what[] = {"ORDEDIT at the list question", "ORDEDIT at a field prompt",
                              "ORDMON at its command key"};
  for (std::size_t i = 0; i < 3; ++i)
    figures.push_back({"CPU while " + what[i] + " waits " + seconds, used[i + 1], used[0],
                       "clock ticks", anchorName, Goal::valueAtMost, 0});
  return figures;
}

Figure startUpFigure(const Programs& programs, const test_support::GameDirectory& game,
                     const TerminalRuns& runs) {
  std::vector<double> ordedit;
  std::vector<double> minimal;
  for (int run = 0; run < runs.starts; ++run) {
    {
      const auto start = Clock::now();
      e2e::PtySession session(launchOf(programs.ordedit, game.root()));
      if (!session.waitUntil([&] { return noticeShown(session); }))
        throw std::runtime_error("ORDEDIT never showed its notice:\n" + session.screenText());
      ordedit.push_back(millisecondsSince(start));
    }
    {
      const auto start = Clock::now();
      e2e::PtySession session(launchOf(programs.minimal, game.root()));
      awaitMinimalFrame(session);
      minimal.push_back(millisecondsSince(start));
    }
  }
  return {
      "Exec to the first full frame of ORDEDIT's notice, median of " + std::to_string(runs.starts),
      median(ordedit),
      median(minimal),
      "ms",
      minimalName + "'s frame",
      Goal::ratioAtMost,
      2};
}

std::vector<Figure> editScreenFigures(const Programs& programs,
                                      const test_support::GameDirectory& game,
                                      const TerminalRuns& runs) {
  e2e::PtySession ordedit(launchOf(programs.ordedit, game.root()));
  passNotice(ordedit, e2e::defaultDeadline);
  sendAndSettle(ordedit, "1");
  const Snapshot list = takeSnapshot(ordedit);
  const std::size_t bytesBefore = ordedit.outputBytes();
  ordedit.sendBytes("\r");
  expectOnScreen(ordedit, editScreenPrompt);
  settle(ordedit);
  const std::size_t firstFrameBytes = ordedit.outputBytes() - bytesBefore;
  const std::size_t firstFrameBound = lowerBoundBytes(list, takeSnapshot(ordedit));

  const int rounds = std::max(1, runs.keys / 2);
  const KeyPairRun toggles = runKeyPair(ordedit, "x", "x", rounds);
  sendAndSettle(ordedit, "k");
  const KeyPairRun escapes = runKeyPair(ordedit, "12", std::string(1, escapeKey), runs.escapes);

  e2e::PtySession minimal(launchOf(programs.minimal, game.root()));
  awaitMinimalFrame(minimal);
  const KeyPairRun echoes = runKeyPair(minimal, "a", "b", rounds);
  const KeyPairRun minimalEscapes =
      runKeyPair(minimal, "a", std::string(1, escapeKey), runs.escapes);

  const std::string keys = std::to_string(2 * rounds);
  return {
      {"Key to settled screen for the edit screen's x command, median of " + keys,
       median(joined(toggles.forthMilliseconds, toggles.backMilliseconds)),
       median(joined(echoes.forthMilliseconds, echoes.backMilliseconds)), "ms",
       minimalName + "'s echo", Goal::ratioAtMost, 2},
      {"Bytes sent for the x command's redraw", static_cast<double>(toggles.forthBytes),
       static_cast<double>(toggles.forthLowerBound), "bytes", "lower bound for the changed cells",
       Goal::ratioAtMost, 1.3},
      {"Bytes of the first full frame of the edit screen", static_cast<double>(firstFrameBytes),
       static_cast<double>(firstFrameBound), "bytes", "lower bound for the changed cells",
       Goal::ratioAtMost, 1.3},
      {"A lone Escape key at a field prompt, to the cleared answer, median of " +
           std::to_string(runs.escapes),
       median(escapes.backMilliseconds), median(minimalEscapes.backMilliseconds), "ms",
       minimalName + "'s Escape", Goal::valueAtMost, 30},
  };
}

Figure peakMemoryFigure(const Programs& programs, const test_support::GameDirectory& bigGame,
                        std::size_t bigPlayers) {
  e2e::PtySession ordedit(launchOf(programs.ordedit, bigGame.root()));
  passNotice(ordedit, longStep);  // copies players.dat to its backup
  ordedit.sendBytes("2\r");       // the last player: a scan of the whole file
  expectOnScreen(ordedit, editScreenPrompt, longStep);
  ordedit.sendBytes("q");
  expectOnScreen(ordedit, "Save changes");
  ordedit.sendBytes("n\r");
  expectOnScreen(ordedit, "What is the number to edit");
  ordedit.sendBytes("3\r");  // the deleted accounts: another scan
  expectOnScreen(ordedit, "deleted account(s) were found", longStep);
  const long ordeditPeak = peakResidentKiB(ordedit.pid());

  e2e::PtySession minimal(launchOf(programs.minimal, bigGame.root()));
  awaitMinimalFrame(minimal);
  const long minimalPeak = peakResidentKiB(minimal.pid());
  const double megabytes = static_cast<double>(bigPlayers) * 240 / 1e6;
  return {"Peak resident memory of ORDEDIT through backup, find and deleted scan of a " +
              std::to_string(static_cast<long>(megabytes)) + " MB players.dat",
          kibToMegabytes(ordeditPeak),
          kibToMegabytes(minimalPeak),
          "MB",
          minimalName,
          Goal::valueAtMost,
          8};
}

}  // namespace bench
