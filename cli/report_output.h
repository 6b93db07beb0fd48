// Where a subcommand's report goes: standard output, or a file (--output) that takes the
// report's name only once the whole report is written, so that a failed run never leaves it
// half-written. A device or a FIFO named by --output is written into, never replaced; the name
// "-" is standard output, as for other tools (./- names a file). Written in large blocks; a
// failed write is a base::FatalError.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "replace.h"

namespace cli {

inline constexpr std::string_view standardOutputName = "-";

class ReportOutput {
 public:
  explicit ReportOutput(const std::string& path = {});  // empty or "-": standard output
  ~ReportOutput();                                      // an unfinished file is abandoned
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  void write(std::string_view bytes);
  // Room for `bytes` more at the end of the report, written through the pointer given and taken
  // up to `end` by commit: the writers of long reports put their bytes straight into the
  // buffer. The pointer holds until the next call.
  char* room(std::size_t bytes);
  void commit(const char* end);
  // Writes what is still held; a file is synced and renamed into place. Throws base::FatalError.
  void finish();

 private:
  void flush();

  std::unique_ptr<char[]> buffer_;  // written through room(), so never filled beforehand
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::optional<storage::Replacement> file_;
  base::FileDescriptor stream_;  // a device or FIFO written into
  std::string path_;
};

}  // namespace cli
