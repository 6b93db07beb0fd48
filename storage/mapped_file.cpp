#include "mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>
#include <numeric>
#include <utility>

#include "files.h"

namespace storage {

namespace {

// About this many bytes make a window. Its pages stay resident until the next window is
// taken, so this is what a scan adds to the program's memory; dropping them costs one madvise
// a window, little beside the reading.
constexpr std::size_t targetWindowBytes = std::size_t{1} << 20;

constexpr std::uint64_t noFault = std::numeric_limits<std::uint64_t>::max();

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(std::max(sysconf(_SC_PAGESIZE), 1L));
  return size;
}

// The window under guard, as the handler sees it; one object guards at a time.
std::atomic<bool> guardTaken{false};
std::atomic<char*> guardedBegin{nullptr};
std::atomic<char*> guardedEnd{nullptr};  // the end of the window's last page
std::atomic<std::uint64_t> guardedOffset{0};
std::atomic<std::uint64_t> firstFault{noFault};  // the file offset of the first faulting page
std::size_t guardedPageSize = 1;
struct sigaction handedOn {};  // the handler before ours

// A signal that is not a fault on the window goes where it would have gone without us.
void handOn(int signalNumber, siginfo_t* info, void* context) {
  const bool sent = info->si_code <= 0;  // by a process, not raised by a fault
  if ((handedOn.sa_flags & SA_SIGINFO) != 0) {
    handedOn.sa_sigaction(signalNumber, info, context);
    return;
  }
  if (handedOn.sa_handler != SIG_DFL && handedOn.sa_handler != SIG_IGN) {
    handedOn.sa_handler(signalNumber);
    return;
  }
  if (sent && handedOn.sa_handler == SIG_IGN) return;
  // The default action: with it back, a fault happens again as the handler returns, and a
  // sent signal is sent again.
  sigaction(signalNumber, &handedOn, nullptr);
  if (sent) raise(signalNumber);
}

// The pages from the fault on are replaced by zero pages, so the scan reads on as past the end
// of the file. mmap is a plain system call here, safe in a handler.
void onBusError(int signalNumber, siginfo_t* info, void* context) {
  char* const address = static_cast<char*>(info->si_addr);
  char* const begin = guardedBegin.load();
  char* const end = guardedEnd.load();
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  if (info->si_code > 0 && begin != nullptr && at >= reinterpret_cast<std::uintptr_t>(begin) &&
      at < reinterpret_cast<std::uintptr_t>(end)) {
    char* const page = address - at % guardedPageSize;
    void* zeros = mmap(page, static_cast<std::size_t>(end - page), PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      const std::uint64_t offset = guardedOffset.load() + static_cast<std::uint64_t>(page - begin);
      if (offset < firstFault.load()) firstFault.store(offset);
      return;
    }
  }
  handOn(signalNumber, info, context);
}

bool isOurHandler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == onBusError;
}

// Installs the handler unless another object guards already; gives whether it did.
bool installGuard() {
  if (guardTaken.exchange(true)) return false;
  guardedPageSize = pageSize();
  firstFault.store(noFault);
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  if (sigaction(SIGBUS, &action, &handedOn) == 0) return true;
  guardTaken.store(false);
  return false;
}

// Puts the previous handler back, unless someone has put in another one since ours.
void removeGuard() {
  struct sigaction current {};
  sigaction(SIGBUS, &handedOn, &current);
  if (!isOurHandler(current)) sigaction(SIGBUS, &current, nullptr);
  guardTaken.store(false);
}

std::size_t windowHolding(std::size_t unit) {
  const std::size_t step = std::lcm(pageSize(), std::max<std::size_t>(unit, 1));
  return step >= targetWindowBytes ? step : targetWindowBytes / step * step;
}

}  // namespace

MappedFile::MappedFile(int fd, std::size_t unit, std::string path, std::string where)
    : fd_(fd), path_(std::move(path)), where_(std::move(where)), windowSize_(windowHolding(unit)) {
  struct stat info {};
  if (fstat(fd_, &info) != 0) base::throwFileError(errno, path_, where_);
  mapping_ = guarding_ = S_ISREG(info.st_mode) && installGuard();
}

MappedFile::~MappedFile() {
  releaseWindow();
  if (mapped_ != nullptr) munmap(mapped_, mappedLength_);
  if (guarding_) removeGuard();
}

std::uint64_t MappedFile::fileSize() const {
  struct stat info {};
  if (fstat(fd_, &info) != 0) base::throwFileError(errno, path_, where_);
  return static_cast<std::uint64_t>(info.st_size);
}

std::string_view MappedFile::window(std::uint64_t offset) {
  finish();
  releaseWindow();
  if (mapping_) {
    const std::uint64_t size = fileSize();
    if (offset >= size) return {};
    const std::uint64_t end = std::min<std::uint64_t>(offset + windowSize_, size);
    if (end <= mappedLength_ || mapFile(size))
      return guardedWindow(offset, static_cast<std::size_t>(end - offset));
  }
  return readWindow(offset, windowSize_);
}

void MappedFile::finish() {
  if (!guarding_) return;
  const std::uint64_t at = firstFault.exchange(noFault);
  if (at == noFault || at >= fileSize()) return;  // the file was cut short: it ends early
  // The page lies within the file, yet could not be read: reading it gives the reason.
  char byte = 0;
  if (pread(fd_, &byte, 1, static_cast<off_t>(at)) < 0) base::throwFileError(errno, path_, where_);
}

// Maps the file up to `size`, replacing a shorter mapping of a file that has grown since; on
// failure the rest of the file is read instead.
bool MappedFile::mapFile(std::uint64_t size) {
  if (mapped_ != nullptr) munmap(mapped_, mappedLength_);
  mapped_ = nullptr;
  mappedLength_ = 0;
  if (size > std::numeric_limits<std::size_t>::max()) {
    mapping_ = false;
    return false;
  }
  const auto length = static_cast<std::size_t>(size);
  void* start = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (start == MAP_FAILED) {
    mapping_ = false;
    return false;
  }
  madvise(start, length, MADV_SEQUENTIAL);
  mapped_ = static_cast<char*>(start);
  mappedLength_ = length;
  return true;
}

std::string_view MappedFile::guardedWindow(std::uint64_t offset, std::size_t length) {
  char* const begin = mapped_ + offset;
  const std::size_t pages = (length + guardedPageSize - 1) / guardedPageSize;
  windowBegin_ = begin;
  windowLength_ = pages * guardedPageSize;
  guardedOffset.store(offset);
  guardedEnd.store(begin + windowLength_);
  guardedBegin.store(begin);
  return {begin, length};
}

// Reads on from where the last read ended, so that a pipe reads too; seeks only to go elsewhere.
std::string_view MappedFile::readWindow(std::uint64_t offset, std::size_t length) {
  if (offset != readPosition_ && lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    base::throwFileError(errno, path_, where_);
  readPosition_ = offset;
  buffer_.resize(length);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = read(fd_, buffer_.data() + got, length - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      base::throwFileError(errno, path_, where_);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    readPosition_ += static_cast<std::uint64_t>(n);
  }
  return {buffer_.data(), got};
}

// The window's pages leave the program's resident memory (the file keeps them in its cache),
// so that a scan holds one window whatever the size of the file.
void MappedFile::releaseWindow() {
  if (windowBegin_ == nullptr) return;
  guardedBegin.store(nullptr);
  guardedEnd.store(nullptr);
  madvise(windowBegin_, windowLength_, MADV_DONTNEED);
  windowBegin_ = nullptr;
}

}  // namespace storage
