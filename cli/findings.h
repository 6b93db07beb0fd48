// The check subcommands' report: one line per finding as it is found (the file, the line,
// entry or record, and what is wrong), or one JSON object a line; the text form ends with a
// one-line summary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report_output.h"

namespace cli {

// Exit statuses of a check: 0 clean, 1 something found (2, a file that could not be read,
// is subcommandErrorStatus).
inline constexpr int checkFoundStatus = 1;

struct Finding {
  std::string_view file;
  std::string_view place;  // "line", "entry", "record", or empty for the whole file
  long number = 0;
  std::string_view kind;  // a short fixed name, for scripts
  std::string message;
};

// A finding as a line of the text form, without its line end: "players.dat record 3: ...".
std::string findingText(const Finding& finding);

// A program's check of one of its files' shape, as its check subcommand reports it: the
// findings of `bytes` read as the file `name` that keep it from reading back as the program
// reads that file (none: it reads back whole). A restore asks it of a generation's copies.
using ShapeCheck = std::vector<Finding> (*)(std::string_view name, std::string_view bytes);

class FindingReport {
 public:
  FindingReport(ReportOutput& output, bool json) : output_(output), json_(json) {}
  void add(const Finding& finding);
  // The summary (text form only) names what was checked; gives the exit status.
  int finish(std::string_view checked);
  long count() const { return count_; }

 private:
  ReportOutput& output_;
  bool json_;
  long count_ = 0;
};

}  // namespace cli
