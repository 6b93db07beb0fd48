#include "report_output.h"

#include <unistd.h>

#include <cerrno>

#include "files.h"
#include "write_plan.h"

namespace console {

namespace {

constexpr std::size_t blockSize = std::size_t{1} << 20;
const std::string standardOutput = "standard output";
const std::string where = "writeReport";

void writeToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throwFileError(errno, standardOutput, "write");
    if (written == 0) throwFileError(ENOSPC, standardOutput, "write");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

ReportOutput::ReportOutput(const std::string& path) {
  buffer_.reserve(blockSize);
  // Always a replacement, even where a data file would be written in place: a report is
  // the operator's own output, and must never be seen half-written.
  if (!path.empty()) file_ = beginReplacement(planWrite(path, FileRole::data, where), where);
}

ReportOutput::~ReportOutput() {
  if (file_) abandonReplacement(*file_);
}

void ReportOutput::write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= blockSize) flush();
}

void ReportOutput::flush() {
  if (file_) {
    try {
      writeReplacement(*file_, buffer_);
    } catch (...) {
      file_.reset();  // writeReplacement has abandoned it
      throw;
    }
  } else {
    writeToStandardOutput(buffer_);
  }
  buffer_.clear();
}

void ReportOutput::finish() {
  flush();
  if (!file_) return;
  Replacement replacement = std::move(*file_);
  file_.reset();
  commitReplacement(replacement);
}

}  // namespace console
