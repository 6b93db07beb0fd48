// A subcommand run in-process as the command line runs it (an interrupted save taken up first,
// an error reported as one line on standard error), with what it printed.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace test_support {

struct SubcommandOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline SubcommandOutcome runSubcommandOf(const cli::ProgramCommandLine& program,
                                         std::string_view name,
                                         const cli::CommandLineChoice& choice) {
  for (const cli::Subcommand& subcommand : program.subcommands) {
    if (subcommand.name != name) continue;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SubcommandOutcome outcome;
    outcome.status = cli::runSubcommand(program, subcommand, choice);
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    return outcome;
  }
  throw std::invalid_argument("no subcommand " + std::string(name));
}

// The program's command line `words` (its name left out) run in this process, from the current
// directory, as its binary runs a subcommand: parsed, then run, with what it printed.
SubcommandOutcome runCommandLineOf(const cli::ProgramCommandLine& program,
                                   const std::vector<std::string>& words);

// Makes this process the user `uid` of the one group `gid`; false when it cannot.
bool becomeUser(uid_t uid, gid_t gid);

// Runs `work` in a child process once `enter` has made it what it must be (another user, say),
// and gives what the work gave; status -1 when the child could not enter or send it back.
SubcommandOutcome runInChild(const std::function<bool()>& enter,
                             const std::function<SubcommandOutcome()>& work);

// runCommandLineOf in a child process that first becomes the user `uid` of the one group `gid`:
// a run by another operator, without the cost of starting the built program.
SubcommandOutcome runCommandLineAs(const cli::ProgramCommandLine& program,
                                   const std::vector<std::string>& words, uid_t uid, gid_t gid);

}  // namespace test_support
