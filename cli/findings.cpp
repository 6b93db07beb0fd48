/*
 * Writes a check's findings and derives its exit status from their number. A finding added on its
 * own is held and gives back its index; passed along with a later finding, that index ties the
 * later one to its cause. Nothing goes to the output before finish(), since whether a finding
 * causes others, and so where it is printed, is known only once the adding is done.
 */
#include "findings.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "counted.h"

namespace cli {

namespace {

// The file and the place, as a finding's object and the causedBy of those it causes give them.
nlohmann::ordered_json placeOf(const Finding& finding) {
  nlohmann::ordered_json object;
  object["file"] = finding.file;
  if (!finding.place.empty()) object[std::string(finding.place)] = finding.number;
  return object;
}

// The cause is given without its message, which stands on the cause's own line above.
std::string jsonLine(const Finding& finding, const Finding* cause) {
  nlohmann::ordered_json object = placeOf(finding);
  object["finding"] = finding.kind;
  object["message"] = finding.message;
  if (cause) {
    nlohmann::ordered_json causedBy = placeOf(*cause);
    causedBy["finding"] = cause->kind;
    object["causedBy"] = std::move(causedBy);
  }
  return object.dump() + '\n';
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Of three parts, i = 1 gets the comma and i = 2 the "and".
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace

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

std::optional<std::string> controlByteFault(std::string_view text) {
  const auto control = std::ranges::find_if(text, [](char c) {
    // A plain char may be signed: a byte such as 0xE9 would then be negative and pass for one
    // below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
  if (control == text.end()) return std::nullopt;
  static constexpr std::string_view hex = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(*control);
  // The high four bits pick the first digit, the low four the second: 0x1B gives hex[1] and
  // hex[11], "1B".
  return std::string("holds the control byte 0x") + hex[byte >> 4] + hex[byte & 0xf] +
         ", which the game sends to a caller's terminal as it is";
}

FindingReport::Cause FindingReport::add(Finding finding) {
  held_.push_back({std::move(finding), {}, {}});
  return held_.size() - 1;
}

void FindingReport::add(Finding finding, Cause cause) {
  // An index stays good while held_ grows, where a reference could be left dangling; at() throws
  // for an index out of range.
  Held& by = held_.at(cause);
  ++caused_;
  const auto folded = std::ranges::find(by.folded, finding.kind, &FoldedKind::kind);
  if (folded == by.folded.end())
    by.folded.push_back({finding.kind, 1});
  else
    ++folded->count;
  if (json_) by.caused.push_back(std::move(finding));
}

std::string FindingReport::foldedLine(const std::vector<FoldedKind>& folded) const {
  std::vector<std::string> parts;
  for (const FoldedKind& fold : folded) {
    const auto kind = std::ranges::find(kinds_, fold.kind, &FindingKind::name);
    // A kind missing from kinds_ is counted by its bare name, in the singular and the plural
    // alike.
    parts.push_back(kind == kinds_.end() ? text::counted(fold.count, fold.kind, fold.kind)
                                         : text::counted(fold.count, kind->one, kind->many));
  }
  return "  and, because of it, " + listed(parts) + "\n";
}

void FindingReport::write(const Held& held) {
  if (json_) {
    output_.write(jsonLine(held.finding, nullptr));
    for (const Finding& caused : held.caused) output_.write(jsonLine(caused, &held.finding));
    return;
  }
  output_.write(findingText(held.finding) + '\n');
  if (!held.folded.empty()) output_.write(foldedLine(held.folded));
}

int FindingReport::finish(std::string_view checked) {
  // What causes others first, then the rest, each in the order found.
  for (const Held& held : held_)
    if (!held.folded.empty()) write(held);
  for (const Held& held : held_)
    if (held.folded.empty()) write(held);
  // Caused findings count too: 2 held and 18 caused make 20 findings, "18 of them caused by
  // others".
  const long count = static_cast<long>(held_.size()) + caused_;
  if (!json_) {
    std::string summary = "check: ";
    summary += count == 0 ? "no findings" : text::counted(count, "finding", "findings");
    summary += " in ";
    summary += checked;
    if (caused_ > 0) summary += ", " + std::to_string(caused_) + " of them caused by others";
    summary += '\n';
    output_.write(summary);
  }
  output_.finish();
  return count == 0 ? 0 : checkFoundStatus;
}

}  // namespace cli
