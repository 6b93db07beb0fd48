// The diff subcommands' report: one line per difference as it is found, or one JSON object a
// line; the text form ends with a one-line summary that names both sides.
#pragma once

#include <string>
#include <string_view>

#include "diff_sides.h"
#include "report_output.h"

namespace cli {

// Exit statuses of a diff: 0 the same, 1 some difference (2, a file or generation that could
// not be read, is subcommandErrorStatus).
inline constexpr int diffFoundStatus = 1;

class DiffReport {
 public:
  DiffReport(ReportOutput& output, bool json) : output_(output), json_(json) {}
  bool json() const { return json_; }
  // One difference: its line without the line end, in the report's form.
  void add(std::string_view line);
  // Writes the summary (text form only) and what is still held; gives the exit status.
  int finish(const DiffSides& sides);

 private:
  static constexpr std::size_t block = std::size_t{1} << 16;

  ReportOutput& output_;
  bool json_;
  long count_ = 0;
  std::string held_;  // lines gathered into a block before they go out
};

// A value of the game's files as the reports print it: its CP437 bytes as UTF-8, in double
// quotes.
std::string quotedValue(std::string_view cp437);

}  // namespace cli
