// The check subcommands' report: one line per finding (the file, the line, entry or record,
// and what is wrong), or one JSON object a line; the text form ends with a one-line summary.
//
// A finding can be the cause of others (a blank record that ends the player data hides the
// players after it; a line feed without its carriage return runs two name-list lines into one
// entry). A finding that causes others comes first, and the text form folds the findings it
// causes into one line under it, counted by kind; the JSON form keeps one object for each, marked
// with the finding that caused it. The report holds the findings until it is finished (the
// folded ones of the text form only as counts).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report_output.h"

namespace cli {

// Exit statuses of a check: 0 clean, 1 something found (2, a file that could not be read,
// is subcommandErrorStatus).
inline constexpr int checkFoundStatus = 1;

// A kind of finding: its fixed name for scripts, and how the folded line counts findings of the
// kind ("1 record that no name-list entry opens", "18 records that ...").
struct FindingKind {
  std::string_view name;
  std::string_view one;
  std::string_view many;
};

// The names, places and kinds are the check's fixed texts: the report keeps the views.
struct Finding {
  std::string_view file;
  std::string_view place;  // "line", "entry", "record", or empty for the whole file
  long number = 0;
  std::string_view kind;  // one of the check's FindingKind names
  std::string message;
};

// A finding as a line of the text form, without its line end: "players.dat record 3: ...".
std::string findingText(const Finding& finding);

// A program's check of one of its files' shape, as its check subcommand reports it: the
// findings of `bytes` read as the file `name` that keep it from reading back as the program
// reads that file (none: it reads back whole). A restore asks it of a generation's copies.
using ShapeCheck = std::vector<Finding> (*)(std::string_view name, std::string_view bytes);

// What is wrong with a text that holds a control byte (below 32, or 127), which the game sends to
// a caller's terminal as it is: "holds the control byte 0x1B, ...". Nothing for a text without.
std::optional<std::string> controlByteFault(std::string_view text);

class FindingReport {
 public:
  // A finding as the findings it causes name it.
  using Cause = std::size_t;

  FindingReport(ReportOutput& output, bool json, std::span<const FindingKind> kinds)
      : output_(output), json_(json), kinds_(kinds) {}
  Cause add(Finding finding);
  // A finding that `cause` makes.
  void add(Finding finding, Cause cause);
  // Writes the report, the summary (text form only) naming what was checked; gives the exit
  // status.
  int finish(std::string_view checked);

 private:
  struct FoldedKind {
    std::string_view kind;
    long count = 0;
  };
  struct Held {
    Finding finding;
    std::vector<FoldedKind> folded;  // what it causes, by kind in the order first met
    std::vector<Finding> caused;     // the JSON form's objects of those
  };

  void write(const Held& held);
  std::string foldedLine(const std::vector<FoldedKind>& folded) const;

  ReportOutput& output_;
  bool json_;
  std::span<const FindingKind> kinds_;
  std::vector<Held> held_;
  long caused_ = 0;
};

}  // namespace cli
