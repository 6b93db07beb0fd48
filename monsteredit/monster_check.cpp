#include "monster_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "counted.h"
#include "fatal_error.h"
#include "items.h"
#include "level_file.h"
#include "numbers.h"
#include "ordmon_cli.h"
#include "utf8.h"

namespace ordmon {

namespace {

using Findings = std::vector<cli::Finding>;

// The kinds of finding that are no fault of a level file's shape: the editor reads such names.
constexpr std::array<std::string_view, 2> nameKinds{"empty-name", "control-byte"};

std::string quoted(std::string_view cp437) {
  return "\"" + text::utf8FromCp437(cp437) + "\"";
}

std::string countText(float count) {
  std::string text = text::numberText(count);
  if (text.starts_with(' ')) text.erase(0, 1);
  return text;
}

std::string namesText(int names) {
  return text::counted(names, "name", "names");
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

// What the names after the count line come to, as the editor reads them.
struct NameTally {
  int names = 0;
  // Why there are more or fewer names than lines, at the first line where it shows: a comma
  // that makes two names of one line, or a line feed alone that joins two lines into one name.
  std::string split;
};

// The first reason an item read from [start, end) of the bytes is not one line's whole name.
std::string splitOf(const std::string& bytes, std::size_t start, std::size_t end, long line) {
  if (end > start && bytes[end - 1] == ',')
    return "line " + std::to_string(line) + " holds a comma, which makes two names of it";
  for (std::size_t at = start; at < end; ++at)
    if (bytes[at] == '\n' && (at == 0 || bytes[at - 1] != '\r'))
      return "line " + std::to_string(line) +
             " ends with a line feed alone, which joins it to the next";
  return {};
}

NameTally checkNames(text::TextFile& text, std::string_view file, Findings& found) {
  LineCounter lines(text);
  NameTally tally;
  while (!text::atEndOfFile(text)) {
    const std::size_t start = text.position;
    const long line = lines.lineAt(start);
    const std::string name = text::readTextItem(text);
    if (name.empty()) found.push_back({file, "line", line, "empty-name", "holds an empty name"});
    if (const auto control = cli::controlByteFault(name))
      found.push_back(
          {file, "line", line, "control-byte", "name " + quoted(name) + " " + *control});
    if (tally.split.empty()) tally.split = splitOf(text.bytes, start, text.position, line);
    ++tally.names;
  }
  return tally;
}

// What a count that does not match the names does in the editor.
std::string outcomeOf(int wanted, int names) {
  return names < wanted ? "the editor stops with Input past end of file"
                        : "the names after the counted ones are lost on the next save";
}

// The one finding of a count line that is a number: above 60, too many names, or a count that
// does not match them.
void checkCount(float count, const NameTally& tally, std::string_view file, Findings& found) {
  const int names = tally.names;
  const auto wanted = namesForCount(count);
  const std::string says = "the count line says " + countText(count);
  const std::string why = tally.split.empty() ? "" : " (" + tally.split + ")";
  if (!wanted) {
    found.push_back({file, "line", 1, "too-many-monsters",
                     says + ", more than " + std::to_string(maxMonsters) +
                         ": the editor refuses the file, which holds " + namesText(names) + why});
  } else if (names > maxMonsters) {
    found.push_back({file, "", 0, "too-many-names",
                     "holds " + namesText(names) + ", more than " + std::to_string(maxMonsters) +
                         why + "; " + says + ", and " + outcomeOf(*wanted, names)});
  } else if (*wanted != names) {
    found.push_back({file, "line", 1, "count-mismatch",
                     says + " but the file holds " + namesText(names) + why + "; " +
                         outcomeOf(*wanted, names)});
  }
}

// A count line that is not a number: the editor reads its numeric value.
void checkCountText(std::string_view countLine, float count, const NameTally& tally,
                    std::string_view file, Findings& found) {
  std::string message = "the count line " + quoted(countLine) + " is not a number";
  const auto wanted = namesForCount(count);
  message += "; the editor reads it as " + countText(count);
  if (!wanted)
    message += ", more than " + std::to_string(maxMonsters) + ", and refuses the file";
  else if (*wanted != tally.names)
    message +=
        ", but the file holds " + namesText(tally.names) + ": " + outcomeOf(*wanted, tally.names);
  found.push_back({file, "line", 1, "count-line", message});
}

// What check finds in a level file's bytes, in the order it reads them; `path` names the file
// in the reader's errors.
Findings levelFindings(std::string path, std::string_view file, std::string_view bytes) {
  Findings found;
  text::TextFile text = text::textFileOf(std::move(path), std::string(bytes));
  const std::string_view countLine =
      std::string_view(text.bytes).substr(0, text.bytes.find_first_of("\r\n"));
  text::NumberItem count;
  try {
    count = text::readCheckedNumberItem(text);
  } catch (const base::FatalError& error) {
    found.push_back(
        {file, "line", 1, "count-line",
         std::string("the count line does not read as a count: the editor stops with ") +
             error.what()});
    return found;
  }
  const NameTally tally = checkNames(text, file, found);
  if (count.isNumber)
    checkCount(count.value, tally, file, found);
  else
    checkCountText(countLine, count.value, tally, file, found);
  return found;
}

void checkLevel(const storage::GameDirectory& game, std::string_view file,
                cli::FindingReport& report) {
  if (!storage::locateDataFile(game, file, "openTextFile").status) {
    report.add({file, "", 0, "missing-level",
                "is missing; the editor stops with File not found on this level"});
    return;
  }
  for (cli::Finding& finding :
       levelFindings(game.path(file), file, storage::readDataFile(game, file, "openTextFile")))
    report.add(std::move(finding));
}

}  // namespace

void checkLevelFiles(const storage::GameDirectory& game, cli::FindingReport& report) {
  for (const std::string_view file : levelFileNames) checkLevel(game, file, report);
}

std::vector<cli::Finding> checkLevelFileShape(std::string_view name, std::string_view bytes) {
  Findings found = levelFindings(std::string(name), name, bytes);
  std::erase_if(found, [](const cli::Finding& finding) {
    return std::ranges::find(nameKinds, finding.kind) != nameKinds.end();
  });
  return found;
}

int runCheck(const cli::SubcommandRun& run) {
  cli::ReportOutput output(run.choice.output);
  cli::FindingReport report(output, run.choice.json, monsterFindingKinds);
  checkLevelFiles(run.game, report);
  return report.finish("monsters.1 to monsters.12");
}

}  // namespace ordmon
