// Reading a file window by window for one scan: the windows, a file cut short under a mapped
// window, the SIGBUS handler that lives only as long as the scan, and reading a pipe.
#include "mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <string>
#include <thread>

#include "fatal_error.h"
#include "session.h"

namespace {

constexpr std::size_t unit = 240;

// Bytes that tell their place: byte i is i % 251 + 1, so none is zero.
std::string numbered(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251 + 1);
  return bytes;
}

// The SIGBUS handler of the test process, which the scan must hand other signals to.
volatile std::sig_atomic_t testHandlerCalls = 0;
sigjmp_buf afterFault;
volatile std::sig_atomic_t jumpOut = 0;

void testHandler(int, siginfo_t*, void*) {
  testHandlerCalls = testHandlerCalls + 1;
  if (jumpOut != 0) siglongjmp(afterFault, 1);  // past a fault that would come again
}

// The window's bytes, copied; a fault that reaches the test's handler instead of the guard
// ends the copy (it would come again on return) and fails the test.
std::string copiedWithoutFault(std::string_view window) {
  std::string copy;
  jumpOut = 1;
  if (sigsetjmp(afterFault, 1) == 0)
    copy = window;
  else
    ADD_FAILURE() << "the fault went past the guard";
  jumpOut = 0;
  return copy;
}

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction action {};
    action.sa_sigaction = testHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &action, &saved_);
    testHandlerCalls = 0;
    jumpOut = 0;
  }
  void TearDown() override {
    sigaction(SIGBUS, &saved_, nullptr);
    if (fd_ >= 0) close(fd_);
  }

  int openWith(const std::string& bytes) {
    dir.write("data.dat", bytes);
    fd_ = open(path().c_str(), O_RDONLY | O_CLOEXEC);
    return fd_;
  }
  std::string path() const { return dir.prefix() + "data.dat"; }

  test_support::GameDirectory dir;
  int fd_ = -1;

 private:
  struct sigaction saved_ {};
};

bool isTestHandler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == testHandler;
}

struct sigaction currentBusAction() {
  struct sigaction current {};
  sigaction(SIGBUS, nullptr, &current);
  return current;
}

TEST_F(MappedFileTest, WindowsHoldWholeUnitsAndCoverTheFileUpToItsEnd) {
  const std::string bytes = numbered(5'000'000 + 17);
  storage::MappedFile file(openWith(bytes), unit, path(), "test");
  const std::size_t size = file.windowSize();
  ASSERT_EQ(size % unit, 0u);
  ASSERT_EQ(size % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 0u);
  std::string seen;
  for (std::uint64_t offset = 0;; offset += size) {
    const std::string_view window = file.window(offset);
    seen += window;
    if (window.size() < size) break;
  }
  EXPECT_EQ(seen, bytes);
  EXPECT_TRUE(file.window(10 * size).empty());
  EXPECT_EQ(file.fileSize(), bytes.size());
  file.finish();
}

TEST_F(MappedFileTest, AFileThatGrowsDuringTheScanIsReadToItsNewEnd) {
  const std::string bytes = numbered(6'000'000);
  const std::size_t first = 2'500'000;  // the file when the scan starts: within its 2nd window
  storage::MappedFile file(openWith(bytes.substr(0, first)), unit, path(), "test");
  std::string seen(file.window(0));
  const int appending = open(path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const std::string rest = bytes.substr(first);
  ASSERT_EQ(write(appending, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(appending);
  for (std::uint64_t offset = file.windowSize();; offset += file.windowSize()) {
    const std::string_view window = file.window(offset);
    seen += window;
    if (window.size() < file.windowSize()) break;
  }
  EXPECT_EQ(seen, bytes);
}

TEST_F(MappedFileTest, AFileCutShortUnderTheWindowReadsAsEndingThere) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::string bytes = numbered(3 * page + 100);
  storage::MappedFile file(openWith(bytes), unit, path(), "test");
  const std::string_view window = file.window(0);
  ASSERT_EQ(window.size(), bytes.size());
  EXPECT_EQ(window.substr(0, 10), bytes.substr(0, 10));

  // The game cuts the file in its second page while the window is mapped.
  const std::size_t cut = page + 50;
  ASSERT_EQ(truncate(path().c_str(), static_cast<off_t>(cut)), 0);
  const std::string after = copiedWithoutFault(window);  // touches every page of the window
  EXPECT_EQ(after.substr(0, cut), bytes.substr(0, cut));
  EXPECT_EQ(after.substr(cut), std::string(bytes.size() - cut, '\0'));
  EXPECT_EQ(testHandlerCalls, 0);
  EXPECT_NO_THROW(file.finish());
  EXPECT_EQ(file.window(0).size(), cut);  // the next window sees the new end
}

TEST_F(MappedFileTest, TheHandlerLivesOnlyAsLongAsTheScanAndHandsOnOtherSignals) {
  {
    const std::string bytes = numbered(10'000);
    storage::MappedFile file(openWith(bytes), unit, path(), "test");
    EXPECT_FALSE(isTestHandler(currentBusAction()));
    const std::string_view window = file.window(0);

    // A SIGBUS sent by a process goes to the handler that was there before.
    raise(SIGBUS);
    EXPECT_EQ(testHandlerCalls, 1);

    // So does a fault on another mapping: a page past the end of another file.
    test_support::GameDirectory other;
    other.write("other.dat", "x");
    const int otherFd = open((other.prefix() + "other.dat").c_str(), O_RDONLY | O_CLOEXEC);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* outside = mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE, otherFd, 0);
    ASSERT_NE(outside, MAP_FAILED);
    jumpOut = 1;
    if (sigsetjmp(afterFault, 1) == 0) {
      const volatile char* pastTheEnd = static_cast<const char*>(outside) + page;
      (void)*pastTheEnd;
      ADD_FAILURE() << "no fault";
    }
    jumpOut = 0;
    EXPECT_EQ(testHandlerCalls, 2);
    munmap(outside, 2 * page);
    close(otherFd);

    // The guard is still in place for the scan's own window.
    ASSERT_EQ(truncate(path().c_str(), 0), 0);
    EXPECT_EQ(copiedWithoutFault(window), std::string(bytes.size(), '\0'));
    EXPECT_EQ(testHandlerCalls, 2);
  }
  EXPECT_TRUE(isTestHandler(currentBusAction()));
}

TEST_F(MappedFileTest, AGuardInstalledSinceTheScanBeganIsKept) {
  struct sigaction other {};
  other.sa_handler = SIG_IGN;
  sigemptyset(&other.sa_mask);
  {
    storage::MappedFile file(openWith(numbered(1000)), unit, path(), "test");
    sigaction(SIGBUS, &other, nullptr);  // another part of the program takes SIGBUS meanwhile
  }
  EXPECT_EQ(currentBusAction().sa_handler, SIG_IGN);
}

TEST_F(MappedFileTest, APipeIsReadWindowByWindow) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string bytes = numbered(3'000'000);
  std::thread writer([&] {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const ssize_t n = write(ends[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    close(ends[1]);
  });
  std::string seen;
  {
    storage::MappedFile file(ends[0], unit, "pipe", "test");
    EXPECT_TRUE(isTestHandler(currentBusAction()));  // nothing is mapped, so nothing guarded
    for (std::uint64_t offset = 0;; offset += file.windowSize()) {
      const std::string_view window = file.window(offset);
      seen += window;
      if (window.size() < file.windowSize()) break;
    }
  }
  writer.join();
  close(ends[0]);
  EXPECT_EQ(seen, bytes);
}

TEST_F(MappedFileTest, ReadErrorsNameTheFile) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[1]);
  storage::MappedFile file(ends[0], unit, "players.dat", "scan");
  try {
    (void)file.window(file.windowSize());  // a pipe cannot go elsewhere
    ADD_FAILURE() << "no error";
  } catch (const base::FatalError& error) {
    EXPECT_NE(error.where.find("players.dat"), std::string::npos) << error.where;
  }
  close(ends[0]);
}

}  // namespace
