#include "monster_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "fatal_error.h"
#include "items.h"
#include "level_file.h"
#include "numbers.h"
#include "ordmon_cli.h"

namespace ordmon {

namespace {

std::string countText(float count) {
  std::string text = text::numberText(count);
  if (text.starts_with(' ')) text.erase(0, 1);
  return text;
}

// The line an item starts on: one more than the line ends before it.
class LineCounter {
 public:
  explicit LineCounter(const text::TextFile& file) : file_(file) {}
  long lineAt(std::size_t position) {
    const auto from = file_.bytes.begin() + static_cast<std::ptrdiff_t>(counted_);
    const auto to = file_.bytes.begin() + static_cast<std::ptrdiff_t>(position);
    lines_ += std::count(from, to, '\r');
    counted_ = position;
    return lines_ + 1;
  }

 private:
  const text::TextFile& file_;
  std::size_t counted_ = 0;
  long lines_ = 0;
};

constexpr std::string_view emptyNameKind = "empty-name";

// What check finds in a level file's bytes, in the order it reads them.
std::vector<cli::Finding> levelFindings(std::string_view file, std::string_view bytes) {
  std::vector<cli::Finding> findings;
  text::TextFile text = text::textFileOf(std::string(file), std::string(bytes));
  float count = 0;
  try {
    count = text::readNumberItem(text);
  } catch (const base::FatalError& error) {
    findings.push_back(
        {file, "line", 1, "count-line",
         std::string("the count line does not read as a count (") + error.what() + ")"});
    return findings;
  }
  LineCounter lines(text);
  int names = 0;
  while (!text::atEndOfFile(text)) {
    const long line = lines.lineAt(text.position);
    if (text::readTextItem(text).empty())
      findings.push_back({file, "line", line, emptyNameKind, "holds an empty name"});
    ++names;
  }
  const auto wanted = namesForCount(count);
  if (!wanted) {
    findings.push_back({file, "line", 1, "too-many-monsters",
                        "the count line says " + countText(count) + ", more than " +
                            std::to_string(maxMonsters) + "; the editor refuses the file"});
  } else if (*wanted != names) {
    findings.push_back({file, "line", 1, "count-mismatch",
                        "the count line says " + countText(count) + " but the file holds " +
                            std::to_string(names) + " names" +
                            (names < *wanted ? "; the editor stops with Input past end of file"
                                             : "; the names after the counted ones are lost on "
                                               "the next save")});
  }
  if (names > maxMonsters)
    findings.push_back(
        {file, "", 0, "too-many-names",
         "holds " + std::to_string(names) + " names, more than " + std::to_string(maxMonsters)});
  return findings;
}

void checkLevel(const storage::GameDirectory& game, std::string_view file,
                cli::FindingReport& report) {
  if (!storage::locateDataFile(game, file, "openTextFile").status) {
    report.add({file, "", 0, "missing-level",
                "is missing; the editor stops with File not found on this level"});
    return;
  }
  for (const cli::Finding& finding :
       levelFindings(file, storage::readDataFile(game, file, "openTextFile")))
    report.add(finding);
}

}  // namespace

void checkLevelFiles(const storage::GameDirectory& game, cli::FindingReport& report) {
  for (const std::string_view file : levelFileNames) checkLevel(game, file, report);
}

std::vector<cli::Finding> checkLevelFileShape(std::string_view name, std::string_view bytes) {
  std::vector<cli::Finding> findings = levelFindings(name, bytes);
  std::erase_if(findings,
                [](const cli::Finding& finding) { return finding.kind == emptyNameKind; });
  return findings;
}

int runCheck(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  cli::FindingReport report(output, run.choice.json);
  checkLevelFiles(run.game, report);
  return report.finish("monsters.1 to monsters.12");
}

}  // namespace ordmon
