#include "terminal_figures.h"

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <thread>

#include "picture_file.h"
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

// From the notice's key (which starts the backups) to `landmark`. A program started while
// another screen is open on the game says so and waits for one more key.
void passStartNotices(e2e::PtySession& session, std::string_view landmark,
                      std::chrono::milliseconds deadline) {
  constexpr std::string_view alsoOpen = "Also open on this game";
  expectOnScreen(session, "Press any key");
  session.sendBytes(" ");
  session.waitUntil(
      [&] { return session.screenContains(alsoOpen) || session.screenContains(landmark); },
      deadline);
  if (session.screenContains(alsoOpen)) session.sendBytes(" ");
  expectOnScreen(session, landmark, deadline);
}

// From the notice to the list question.
void passNotice(e2e::PtySession& session, std::chrono::milliseconds deadline) {
  passStartNotices(session, "What is the number to edit", deadline);
  settle(session);
}

constexpr std::string_view editScreenPrompt = "Press a command letter.";

// What a key changes: the cells and the cursor's place.
struct Change {
  std::vector<ChangedCell> cells;
  int cursorRow = 0;
  int cursorColumn = 0;
};

Change changeBetween(const Snapshot& from, const Snapshot& to) {
  Change change{changedCells(from, to), to.cursorRow, to.cursorColumn};
  if (change.cells.empty()) throw std::runtime_error("a key of the pair changed nothing");
  return change;
}

// Two keys that take a screen to a second picture and back again, sent in turn. The
// pictures are learnt once with the output left to settle; the timed presses then wait only
// until the cells that change, and the cursor, show the expected picture.
struct KeyPair {
  e2e::PtySession& session;
  std::string forth;
  std::string back;
  Snapshot start{};  // the picture before the first key, and after it
  Snapshot there{};
  std::size_t forthBytes = 0;
  Change forthChange{};
  Change backChange{};
  std::vector<double> forthMilliseconds{};
  std::vector<double> backMilliseconds{};
  long long cpuAtStart = 0;
  double cpuMicrosecondsPerKey = 0;
};

KeyPair learnKeyPair(e2e::PtySession& session, std::string forth, std::string back) {
  settle(session);
  KeyPair pair{session, std::move(forth), std::move(back)};
  pair.start = takeSnapshot(session);
  const std::size_t bytesBefore = session.outputBytes();
  sendAndSettle(session, pair.forth);
  pair.there = takeSnapshot(session);
  pair.forthBytes = session.outputBytes() - bytesBefore;
  sendAndSettle(session, pair.back);
  const Snapshot again = takeSnapshot(session);
  pair.forthChange = changeBetween(again, pair.there);
  pair.backChange = changeBetween(pair.there, again);
  return pair;
}

double timeKey(e2e::PtySession& session, std::string_view key, const Change& picture) {
  const auto start = Clock::now();
  session.sendBytes(key);
  if (!session.waitUntil([&] {
        return showsCells(session, picture.cells, picture.cursorRow, picture.cursorColumn);
      }))
    throw std::runtime_error("no answer to a timed key:\n" + session.screenText());
  return millisecondsSince(start);
}

// Times `rounds` of each pair, a round of each in turn, so that a change in the machine's load
// falls on all of them alike. The CPU time of each program is taken from its settled screen
// before the first round to its settled screen after the last.
void timeInTurn(std::initializer_list<KeyPair*> pairs, int rounds) {
  for (KeyPair* pair : pairs) {
    settle(pair->session);
    pair->cpuAtStart = cpuNanoseconds(pair->session.pid());
  }
  for (int round = 0; round < rounds; ++round)
    for (KeyPair* pair : pairs) {
      pair->forthMilliseconds.push_back(timeKey(pair->session, pair->forth, pair->forthChange));
      pair->backMilliseconds.push_back(timeKey(pair->session, pair->back, pair->backChange));
    }
  for (KeyPair* pair : pairs) {
    settle(pair->session);
    const auto used = static_cast<double>(cpuNanoseconds(pair->session.pid()) - pair->cpuAtStart);
    pair->cpuMicrosecondsPerKey = used / 1e3 / (2.0 * rounds);
  }
}

bool showsSnapshot(const e2e::PtySession& session, const Snapshot& snapshot) {
  return showsCells(session, changedCells(takeSnapshot(session), snapshot), snapshot.cursorRow,
                    snapshot.cursorColumn);
}

// The minimal program set to draw the pictures, each key the next.
e2e::Launch minimalDrawing(const Programs& programs, const test_support::GameDirectory& game,
                           const std::string& name, const std::vector<Snapshot>& snapshots) {
  std::vector<Picture> pictures;
  for (const Snapshot& snapshot : snapshots) pictures.push_back(pictureOf(snapshot));
  const std::string path = (game.root() / name).string();
  if (!writePictures(path, pictures)) throw std::runtime_error("cannot write " + path);
  e2e::Launch launch = launchOf(programs.minimal, game.root());
  launch.arguments = {path};
  return launch;
}

void awaitSnapshot(e2e::PtySession& session, const Snapshot& snapshot) {
  if (!session.waitUntil([&] { return showsSnapshot(session, snapshot); }))
    throw std::runtime_error("the minimal program never drew the picture:\n" +
                             session.screenText());
}

// Curses' own bytes for the change from one picture to the next: the minimal program draws the
// first, and at a key the second.
std::size_t cursesBytesFor(const Programs& programs, const test_support::GameDirectory& game,
                           const Snapshot& from, const Snapshot& to) {
  e2e::PtySession minimal(minimalDrawing(programs, game, "change.pictures", {from, to}));
  awaitSnapshot(minimal, from);
  settle(minimal);
  const std::size_t before = minimal.outputBytes();
  minimal.sendBytes("a");
  awaitSnapshot(minimal, to);
  settle(minimal);
  return minimal.outputBytes() - before;
}

// A terminal that no program has written to yet: every cell blank in its default colours.
Snapshot freshTerminal() {
  Snapshot fresh;
  fresh.rows = 25;
  fresh.columns = 80;
  fresh.cells.assign(25 * 80, e2e::ShownCell{});
  fresh.cursorRow = 1;
  fresh.cursorColumn = 1;
  return fresh;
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
  passStartNotices(session, "Ord Mon 1.0", e2e::defaultDeadline);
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

std::vector<Figure> startUpFigures(const Programs& programs,
                                   const test_support::GameDirectory& game,
                                   const TerminalRuns& runs) {
  // The notice as ORDEDIT draws it, for the minimal program to draw the same picture.
  Snapshot notice;
  std::size_t noticeBytes = 0;
  {
    e2e::PtySession session(launchOf(programs.ordedit, game.root()));
    if (!session.waitUntil([&] { return noticeShown(session); }))
      throw std::runtime_error("ORDEDIT never showed its notice:\n" + session.screenText());
    settle(session);
    notice = takeSnapshot(session);
    noticeBytes = session.outputBytes();
  }
  const e2e::Launch minimalNotice = minimalDrawing(programs, game, "notice.pictures", {notice});
  std::size_t cursesNoticeBytes = 0;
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
      e2e::PtySession session(minimalNotice);
      if (!session.waitUntil([&] { return noticeShown(session); }))
        throw std::runtime_error("the minimal program never drew the notice");
      minimal.push_back(millisecondsSince(start));
      if (run == 0) {
        settle(session);
        cursesNoticeBytes = session.outputBytes();
      }
    }
  }
  const std::string cursesNotice = minimalName + " drawing the same notice";
  return {
      timedFigure("Exec to the first full frame of ORDEDIT's notice, " +
                      std::to_string(runs.starts) + " runs",
                  ordedit, minimal, "ms", cursesNotice, Goal::ratioAtMost, 1.05),
      {"Bytes from exec to the notice's first frame", static_cast<double>(noticeBytes),
       static_cast<double>(cursesNoticeBytes), "bytes", cursesNotice, Goal::ratioAtMost, 1},
      {"Bytes of the notice's first frame", static_cast<double>(noticeBytes),
       static_cast<double>(lowerBoundBytes(freshTerminal(), notice)), "bytes",
       "lower bound from a fresh terminal", Goal::ratioAtMost, 1.3},
  };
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
  const Snapshot editScreen = takeSnapshot(ordedit);

  e2e::PtySession minimal(launchOf(programs.minimal, game.root()));
  awaitMinimalFrame(minimal);
  const int rounds = std::max(1, runs.keys / 2);
  KeyPair toggles = learnKeyPair(ordedit, "x", "x");
  KeyPair echoes = learnKeyPair(minimal, "a", "b");
  timeInTurn({&toggles, &echoes}, rounds);
  sendAndSettle(ordedit, "k");
  const std::string escape(1, escapeKey);
  KeyPair escapes = learnKeyPair(ordedit, "12", escape);
  KeyPair minimalEscapes = learnKeyPair(minimal, "a", escape);
  timeInTurn({&escapes, &minimalEscapes}, runs.escapes);

  const double toggleBytes = static_cast<double>(toggles.forthBytes);
  const double frameBytes = static_cast<double>(firstFrameBytes);
  const std::string keys = std::to_string(2 * rounds);
  const std::string bound = "lower bound for the changed cells";
  const std::string cursesBytes = "plain curses' bytes for the same change";
  return {
      timedFigure("Key to settled screen for the edit screen's x command, " + keys + " keys",
                  joined(toggles.forthMilliseconds, toggles.backMilliseconds),
                  joined(echoes.forthMilliseconds, echoes.backMilliseconds), "ms",
                  minimalName + "'s echo", Goal::ratioAtMost, 2),
      {"CPU per key for the edit screen's x command, " + keys + " keys",
       toggles.cpuMicrosecondsPerKey, echoes.cpuMicrosecondsPerKey, "us", minimalName + "'s echo",
       Goal::ratioAtMost, 1.1},
      {"Bytes sent for the x command's redraw", toggleBytes,
       static_cast<double>(lowerBoundBytes(toggles.start, toggles.there)), "bytes", bound,
       Goal::ratioAtMost, 1.3},
      {"Bytes sent for the x command's redraw", toggleBytes,
       static_cast<double>(cursesBytesFor(programs, game, toggles.start, toggles.there)), "bytes",
       cursesBytes, Goal::ratioAtMost, 1},
      {"Bytes of the first full frame of the edit screen", frameBytes,
       static_cast<double>(lowerBoundBytes(list, editScreen)), "bytes", bound, Goal::ratioAtMost,
       1.3},
      {"Bytes of the first full frame of the edit screen", frameBytes,
       static_cast<double>(cursesBytesFor(programs, game, list, editScreen)), "bytes", cursesBytes,
       Goal::ratioAtMost, 1},
      timedFigure("A lone Escape key at a field prompt, to the cleared answer, " +
                      std::to_string(runs.escapes) + " keys",
                  escapes.backMilliseconds, minimalEscapes.backMilliseconds, "ms",
                  minimalName + "'s Escape", Goal::valueAtMost, 30),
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
