// The figures measured through the pseudo-terminal: CPU while waiting, start-up, key latency,
// bytes per redraw, the lone Escape and peak memory, each beside the minimal ncurses program
// (or the lower bound) run the same way.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "figure.h"
#include "session.h"

namespace bench {

struct Programs {
  std::string ordedit;
  std::string ordmon;
  std::string minimal;
};

struct TerminalRuns {
  int starts = 30;   // exec to first frame
  int keys = 500;    // edit-screen command keys
  int escapes = 30;  // lone Escape keys
  std::chrono::milliseconds idle = std::chrono::seconds(10);
};

// `game` is a small bench game; `bigGame` one with `bigPlayers` records.
std::vector<Figure> idleCpuFigures(const Programs& programs,
                                   const test_support::GameDirectory& game,
                                   const TerminalRuns& runs);
std::vector<Figure> startUpFigures(const Programs& programs,
                                   const test_support::GameDirectory& game,
                                   const TerminalRuns& runs);
std::vector<Figure> editScreenFigures(const Programs& programs,
                                      const test_support::GameDirectory& game,
                                      const TerminalRuns& runs);
Figure peakMemoryFigure(const Programs& programs, const test_support::GameDirectory& bigGame,
                        std::size_t bigPlayers);

}  // namespace bench
