#include "fatal.h"

#include <chrono>
#include <thread>

#include "console.h"
#include "keyboard.h"
#include "terminal.h"

namespace console {

namespace {

// Keys typed just before the stop are not taken as the answer to it.
constexpr auto pauseBeforeWait = std::chrono::milliseconds(250);

}  // namespace

void fatalStop(const base::FatalError& error, std::string_view moduleName) {
  const std::string report = std::string(error.what()) + " in module " + std::string(moduleName) +
                             " at address " + error.where;
  printText("", endLine);
  printText(report, endLine);
  printText("Hit any key to return to system", stayOnLine);
  state().stopReport = report;
  terminalPresent(screen());
  std::this_thread::sleep_for(pauseBeforeWait);
  discardPendingKeys();
  waitKey();
  printText("", endLine);
}

}  // namespace console
