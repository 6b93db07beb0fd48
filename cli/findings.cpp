#include "findings.h"

#include <nlohmann/json.hpp>

namespace cli {

std::string findingText(const Finding& finding) {
  std::string line(finding.file);
  if (!finding.place.empty()) {
    line += ' ';
    line += finding.place;
    line += ' ';
    line += std::to_string(finding.number);
  }
  line += ": ";
  line += finding.message;
  return line;
}

void FindingReport::add(const Finding& finding) {
  ++count_;
  std::string line;
  if (json_) {
    nlohmann::ordered_json object;
    object["file"] = finding.file;
    if (!finding.place.empty()) object[std::string(finding.place)] = finding.number;
    object["finding"] = finding.kind;
    object["message"] = finding.message;
    line = object.dump();
  } else {
    line = findingText(finding);
  }
  line += '\n';
  output_.write(line);
}

int FindingReport::finish(std::string_view checked) {
  if (!json_) {
    std::string summary = "check: ";
    summary += count_ == 0 ? "no findings"
                           : std::to_string(count_) + (count_ == 1 ? " finding" : " findings");
    summary += " in ";
    summary += checked;
    summary += '\n';
    output_.write(summary);
  }
  output_.finish();
  return count_ == 0 ? 0 : checkFoundStatus;
}

}  // namespace cli
