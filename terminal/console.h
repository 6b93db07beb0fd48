// The console operations both programs draw through. They work on the one console state
// (screen model and pending keys); the terminal module shows that model to the user.
//
// One owner of the terminal: every byte it shows comes from the renderer (terminal_draw.h),
// written by the terminal module (terminal_tty.cpp), which also sets its modes and reads and
// decodes its keys. The curses library supplies terminfo only; it never draws, refreshes or
// reads a key (docs/terminal.md).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen.h"

namespace console {

enum Ending { endLine, stayOnLine, printZone };

struct ConsoleState {
  Screen screen;
  std::deque<std::string> pendingKeys;  // key texts: one byte, or NUL + scan code
  std::string stopReport;               // set by fatalStop
  // Chosen on the command line for the interactive start: the game directory, used instead of
  // info.dat's first line, and how many backup generations a start keeps: the newest, and the
  // newest of each of the last days (none: the default).
  std::optional<std::string> chosenGameDirectory;
  std::optional<int> keptGenerations;
  std::optional<int> keptGenerationDays;
};

ConsoleState& state();
Screen& screen();
void resetConsole();  // a fresh console, as at program start

void clearScreen();
void moveCursor(std::optional<int> row, std::optional<int> column);
void setColour(int foreground, int background);
void printText(std::string_view text, Ending ending);
void printColoured(std::string_view text, Ending ending);  // endLine or stayOnLine
void printCentred(std::string_view text);
void showBanner();
int cursorRow();
int cursorColumn();
// Prints the text from a row of its own (below the cursor's row when the cursor is not in
// column 1), broken into rows of at most 80 characters, each ending the line.
void printWrapped(std::string_view text);
// Prints each line as printWrapped does; then, when `wait`, "Press any key" and a wait, so that
// the lines are read before the next screen takes their place.
void showLines(const std::vector<std::string>& lines, bool wait);

}  // namespace console
