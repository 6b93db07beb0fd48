/*
 * Collects a report in a buffer and writes it to one of three places, settled in the constructor:
 * a replacement file, an open stream or, when neither is set, standard output. Bytes enter through
 * room and commit, which write also uses, and leave through flush. finish must be the last call:
 * it writes the rest and gives a file its name, while the destructor drops both.
 */
#include "report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files.h"
#include "write_plan.h"

namespace cli {

namespace {

constexpr std::size_t blockSize = std::size_t{1} << 20;
const std::string standardOutput = "standard output";
const std::string where = "writeReport";

void writeToStream(int fd, std::string_view bytes, const std::string& shown) {
  // write may take only part of the bytes, so the rest is offered again. A result of zero is made
  // an error, or the loop might never end.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) base::throwFileError(errno, shown, "write");
    if (written == 0) base::throwFileError(ENOSPC, shown, "write");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

ReportOutput::ReportOutput(const std::string& path)
    : buffer_(std::make_unique_for_overwrite<char[]>(blockSize)),
      capacity_(blockSize),
      path_(path) {
  if (path.empty() || path == standardOutputName) return;
  storage::FilePlace place =
      storage::locateFile(AT_FDCWD, path, storage::Links::followTrusted, path, where);
  if (storage::isStream(place)) {  // written into, not replaced
    stream_ = storage::openStream(place, O_WRONLY, where);
    return;
  }
  // Always a replacement, even where a data file would be written in place: a report is
  // the operator's own output, and must never be seen half-written.
  file_ = storage::beginReplacement(
      storage::planWrite(std::move(place), storage::FileRole::data, where), where);
}

ReportOutput::~ReportOutput() {
  if (file_) storage::abandonReplacement(*file_);
}

void ReportOutput::write(std::string_view bytes) {
  char* at = room(bytes.size());
  commit(std::copy(bytes.begin(), bytes.end(), at));
}

char* ReportOutput::room(std::size_t bytes) {
  // Compared by subtraction, which cannot wrap because used_ never exceeds capacity_. With 600 KiB
  // held of 1024, a call for 500 KiB finds 424 free and flushes first.
  if (capacity_ - used_ >= bytes) return buffer_.get() + used_;
  flush();
  // Replaced only after the flush, as the old buffer's bytes would be lost with it. The larger
  // buffer is kept for later calls.
  if (bytes > capacity_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(bytes);
    capacity_ = bytes;
  }
  return buffer_.get();
}

void ReportOutput::commit(const char* end) {
  // Counted from the buffer's front, not from the pointer room gave, so `end` must lie in the
  // current buffer.
  used_ = static_cast<std::size_t>(end - buffer_.get());
  if (used_ >= blockSize) flush();
}

void ReportOutput::flush() {
  const std::string_view bytes(buffer_.get(), used_);
  if (file_) {
    try {
      storage::writeReplacement(*file_, bytes);
    } catch (...) {
      file_.reset();  // writeReplacement has abandoned it
      throw;
    }
  } else if (stream_.valid()) {
    writeToStream(stream_.get(), bytes, path_);
  } else {
    writeToStream(STDOUT_FILENO, bytes, standardOutput);
  }
  used_ = 0;
}

void ReportOutput::finish() {
  flush();
  if (!file_) return;
  storage::Replacement replacement = std::move(*file_);
  // Emptied before the commit, so that the destructor does not abandon a replacement already
  // handed over, even if the commit throws.
  file_.reset();
  storage::commitReplacement(replacement, storage::RenameSync::bestEffort);
}

}  // namespace cli
