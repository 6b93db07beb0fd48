/*
 * Runs a program's command line and collects its status and printed text, either in this process
 * or in a forked child that may first become another user. The child sends its outcome through a
 * pipe as a fixed header followed by the two texts; the parent reads to the end, reaps the child
 * and rebuilds the outcome. A failure on the way gives the default outcome, whose status is -1.
 */
#include "subcommand_run.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace test_support {

namespace {

// What the child sends back through the pipe: the status and the two texts' sizes, then the
// texts.
struct OutcomeHeader {
  std::int64_t status;
  std::uint64_t outSize;
  std::uint64_t errSize;
};

// One write may take only part of the bytes, so it goes on from where the last stopped. An empty
// text succeeds without a write.
bool sendAll(int fd, const void* bytes, std::size_t size) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t sent = write(fd, next, size);
    if (sent <= 0) return false;
    next += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

std::string readAll(int fd) {
  std::string bytes;
  char block[4096];
  for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(got));
  return bytes;
}

// The length must match the header exactly, so a message cut short is never taken for a real
// outcome.
SubcommandOutcome outcomeFrom(const std::string& sent) {
  OutcomeHeader header{};
  if (sent.size() < sizeof header) return {};
  std::memcpy(&header, sent.data(), sizeof header);
  if (sent.size() != sizeof header + header.outSize + header.errSize) return {};
  return {static_cast<int>(header.status), sent.substr(sizeof header, header.outSize),
          sent.substr(sizeof header + header.outSize)};
}

}  // namespace

SubcommandOutcome runCommandLineOf(const cli::ProgramCommandLine& program,
                                   const std::vector<std::string>& words) {
  std::vector<const char*> argv{"program"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  // The closing null is left out of the count: two words make four entries and an argc of 3.
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  SubcommandOutcome outcome;
  const cli::ParsedCommandLine parsed =
      cli::parseCommandLine(static_cast<int>(argv.size() - 1), argv.data(), program);
  if (parsed.status)
    outcome.status = *parsed.status;
  else if (!parsed.subcommand)
    outcome.status = 125;  // the interactive start, which needs a terminal
  else
    outcome.status = cli::runSubcommand(program, *parsed.subcommand, parsed.choice);
  outcome.out = testing::internal::GetCapturedStdout();
  outcome.err = testing::internal::GetCapturedStderr();
  return outcome;
}

bool becomeUser(uid_t uid, gid_t gid) {
  const gid_t groups[] = {gid};
  // The user changes last, since giving up root first would take away the right to set the groups.
  return setgroups(1, groups) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

SubcommandOutcome runInChild(const std::function<bool()>& enter,
                             const std::function<SubcommandOutcome()>& work) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    // _exit skips the exit handlers inherited from the parent, such as the one that removes
    // runnableCopy's directory.
    if (!enter()) _exit(126);
    const SubcommandOutcome outcome = work();
    const OutcomeHeader header{outcome.status, outcome.out.size(), outcome.err.size()};
    const bool sent = sendAll(ends[1], &header, sizeof header) &&
                      sendAll(ends[1], outcome.out.data(), outcome.out.size()) &&
                      sendAll(ends[1], outcome.err.data(), outcome.err.size());
    _exit(sent ? 0 : 126);
  }
  // While the parent holds this end open, readAll would never see the end of the data.
  close(ends[1]);
  // Reading comes before waitpid, because a child with more output than the pipe holds cannot
  // finish until it is read.
  const std::string sent = child < 0 ? std::string() : readAll(ends[0]);
  close(ends[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return {};
  return outcomeFrom(sent);
}

SubcommandOutcome runCommandLineAs(const cli::ProgramCommandLine& program,
                                   const std::vector<std::string>& words, uid_t uid, gid_t gid) {
  return runInChild([&] { return becomeUser(uid, gid); },
                    [&] { return runCommandLineOf(program, words); });
}

}  // namespace test_support
