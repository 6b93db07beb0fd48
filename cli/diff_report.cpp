/*
 * Gathers a diff's lines into blocks for the output, and derives both the closing summary and the
 * exit status from the number of lines.
 */
#include "diff_report.h"

#include "utf8.h"

namespace cli {

void DiffReport::add(std::string_view line) {
  ++count_;
  held_ += line;
  held_ += '\n';
  // Tested after the append, so a block holds whole lines and may run past 65536 bytes.
  if (held_.size() >= block) {
    output_.write(held_);
    held_.clear();
  }
}

int DiffReport::finish(const DiffSides& sides) {
  if (!json_) {
    held_ += "diff: ";
    held_ += count_ == 0 ? "no differences"
                         : std::to_string(count_) + (count_ == 1 ? " difference" : " differences");
    held_ += " from " + sides.before.name + " to " + sides.after.name + "\n";
  }
  output_.write(held_);
  held_.clear();
  output_.finish();
  return count_ == 0 ? 0 : diffFoundStatus;
}

std::string quotedValue(std::string_view cp437) {
  return "\"" + text::utf8FromCp437(cp437) + "\"";
}

}  // namespace cli
