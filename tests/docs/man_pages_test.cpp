// The man pages render cleanly: groff with every warning on has nothing to say about them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "pty_harness.h"

namespace {

namespace fs = std::filesystem;

// The path of `name` in PATH, or an empty path.
fs::path findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path ? path : "");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const fs::path candidate = fs::path(directory) / name;
    if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

class ManPage : public testing::TestWithParam<const char*> {};

TEST_P(ManPage, RendersWithoutWarnings) {
  const fs::path groff = findProgram("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  const fs::path page = fs::path(DOCS_DIRECTORY) / GetParam();

  const auto check =
      e2e::runPiped(groff, {"-man", "-Tutf8", "-ww", "-z", page}, fs::current_path());
  EXPECT_EQ(check.status.code, 0);
  EXPECT_EQ(check.err, "") << page;

  // The page renders to plain text (no overstriking, no escape codes) that has its sections.
  const auto text = e2e::runPiped(groff, {"-man", "-Tutf8", "-P-cbou", page}, fs::current_path());
  EXPECT_EQ(text.status.code, 0);
  for (const char* section : {"NAME", "SYNOPSIS", "FILES", "EXIT STATUS", "TROUBLESHOOTING"})
    EXPECT_NE(text.out.find(section), std::string::npos) << page << " lacks " << section;
}

INSTANTIATE_TEST_SUITE_P(Docs, ManPage, testing::Values("ordedit.1", "ordmon.1"));

}  // namespace
