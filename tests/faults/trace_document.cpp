/*
 * Turns a document's tables of steps and a recorded trace into lists of calls in the same wording,
 * so that the two can be compared. DocumentReader fills a TraceDocument from the lines, and
 * documentedCalls then expands one name through nested lists down to the calls of single steps.
 * recordedCalls writes each recorded operation in the form the step tables use, with the parts of
 * a path that vary from run to run replaced by fixed words. Both results end in sortRemovals, so
 * the order of neighbouring removals does not matter. A document that contradicts itself or names
 * an unknown step raises an exception.
 */
#include "trace_document.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string_view>

namespace crash {

namespace {

// Strips spaces only; tabs and carriage returns stay. Text made of spaces alone gives an empty
// string.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Trims after dropping the backticks, so spaces just inside them go too.
std::string withoutBackticks(std::string_view text) {
  std::string bare;
  for (const char c : text)
    if (c != '`') bare += c;
  return trimmed(bare);
}

// The cells of a table row; a bar inside backticks is part of its cell.
std::vector<std::string> cellsOf(std::string_view row) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  // Skips the opening bar, so the row must not be empty; line() passes only text that starts with
  // one. A cell is stored when its closing bar is met, so text after the last bar is dropped: "| a
  // | `b|c` |" gives "a" and "`b|c`".
  for (const char c : row.substr(1)) {
    if (c == '`') quoted = !quoted;
    if (c == '|' && !quoted) {
      cells.push_back(trimmed(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  return cells;
}

// A run of spaces separates like a single one, so no word is ever empty; replaceAll relies on
// that.
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c != ' ') {
      word += c;
      continue;
    }
    if (!word.empty()) words.push_back(word);
    word.clear();
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The step a heading names in backticks, with the names it takes; none for another heading.
std::optional<std::vector<std::string>> stepHeading(std::string_view line) {
  if (!line.starts_with("### ")) return std::nullopt;
  const auto open = line.find('`');
  // With no opening backtick the search is skipped, because npos + 1 wraps to 0 and would search
  // from the start.
  const auto close = open == std::string_view::npos ? open : line.find('`', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return wordsOf(line.substr(open + 1, close - open - 1));
}

enum class Table { none, step, sequences, shared };

// Reads the document line by line: the heading that names a step, the table under it.
class DocumentReader {
 public:
  explicit DocumentReader(TraceDocument& document) : document_(document) {}

  void line(const std::string& text) {
    // Any line without a leading bar ends the table. Plain text keeps the heading, so prose may
    // stand between a step's heading and its table, while a heading that names no step clears it.
    if (!text.starts_with('|')) {
      table_ = Table::none;
      if (auto heading = stepHeading(text)) heading_ = std::move(*heading);
      if (text.starts_with('#') && !stepHeading(text)) heading_.clear();
      return;
    }
    const std::vector<std::string> cells = cellsOf(text);
    // Rows need two cells because row() reads cells[1]. The dashes under the column headings are
    // passed over.
    if (cells.size() < 2 || cells[0].starts_with("---")) return;
    if (table_ == Table::none) {
      table_ = tableOf(cells[0]);
      return;
    }
    row(cells);
  }

 private:
  Table tableOf(const std::string& firstHeading) {
    if (firstHeading == "call") {
      if (heading_.empty()) throw std::runtime_error("a table of calls under no step's heading");
      step_ = heading_.front();
      if (document_.steps.contains(step_)) throw std::runtime_error("the step " + step_ + " twice");
      document_.steps[step_].takes.assign(heading_.begin() + 1, heading_.end());
      // The heading is used up here, so a second table of calls needs a heading of its own.
      heading_.clear();
      return Table::step;
    }
    if (firstHeading == "sequence") return Table::sequences;
    if (firstHeading == "steps") return Table::shared;
    return Table::none;
  }

  void row(const std::vector<std::string>& cells) {
    if (table_ == Table::step) {
      // Call and path joined by one space, the form recordedCalls builds.
      document_.steps[step_].calls.push_back(withoutBackticks(cells[0]) + " " +
                                             withoutBackticks(cells[1]));
    } else if (table_ != Table::none) {
      const std::string name = withoutBackticks(cells[0]);
      if (document_.lists.contains(name) || document_.steps.contains(name))
        throw std::runtime_error("the list " + name + " twice");
      document_.lists[name] = withoutBackticks(cells[1]);
      if (table_ == Table::sequences) document_.sequences.insert(name);
    }
  }

  // Held by reference, so the document must outlive the reader.
  TraceDocument& document_;
  std::vector<std::string> heading_;
  std::string step_;
  Table table_ = Table::none;
};

// "backup monsters.Na ×12" -> its words and 12.
std::pair<std::vector<std::string>, int> stepUse(const std::string& item) {
  constexpr std::string_view times = "\xC3\x97";  // ×
  std::string words = item;
  int count = 1;
  if (const auto at = item.rfind(times); at != std::string::npos) {
    // stoi skips leading spaces and throws when no number follows the sign. The space left before
    // the sign is dropped by wordsOf.
    count = std::stoi(item.substr(at + times.size()));
    words = item.substr(0, at);
  }
  return {wordsOf(words), count};
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// does not loop. The searched text must not be empty.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The first word of use is a list or a step, and the rest are the names handed to a step. A list
// recurses into its items; a step appends its calls.
void expand(const TraceDocument& document, const std::vector<std::string>& use, int depth,
            std::vector<std::string>& calls) {
  const std::string& name = use.front();
  // Lists may name lists, so a circle would recurse without end; the depth limit turns it into an
  // exception.
  if (depth > 8) throw std::runtime_error("the lists of steps go round at " + name);
  if (const auto list = document.lists.find(name); list != document.lists.end()) {
    std::string_view rest = list->second;
    while (!rest.empty()) {
      // The last item needs no semicolon: the end is then the size of the text. "a; b ×2" expands
      // a once and b twice.
      const auto end = std::min(rest.find(';'), rest.size());
      const auto [words, count] = stepUse(trimmed(rest.substr(0, end)));
      if (words.empty()) throw std::runtime_error("an empty step in " + name);
      for (int i = 0; i < count; ++i) expand(document, words, depth + 1, calls);
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return;
  }
  const auto step = document.steps.find(name);
  if (step == document.steps.end()) throw std::runtime_error("no step or list " + name);
  // use also holds the step's own name, hence the one extra.
  if (step->second.takes.size() + 1 != use.size())
    throw std::runtime_error("the step " + name + " takes " +
                             std::to_string(step->second.takes.size()) + " names");
  // Works on a copy, since the next use of the step may bring other names. With FILE taken and
  // players.dat given, "open FILE" becomes "open players.dat". The match is on plain text, not
  // whole words.
  for (std::string call : step->second.calls) {
    for (std::size_t i = 0; i < step->second.takes.size(); ++i)
      replaceAll(call, step->second.takes[i], use[i + 1]);
    calls.push_back(call);
  }
}

// Makes paths from different runs equal: "monsters.12a" becomes "monsters.Na", and a last part
// such as ".lock.a1B2c3" becomes ".lock.X". An empty path is written as G.
std::string inDocumentWords(const std::string& path) {
  static const std::regex dateTime(R"(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d(\.\d+)?)");
  static const std::regex unfinished(R"(\.new-[A-Za-z0-9]{6})");
  static const std::regex temporary(R"((^|/)(\.[^/]+)\.[A-Za-z0-9]{6}$)");
  static const std::regex level(R"(monsters\.\d+)");
  if (path.empty()) return "G";
  std::string words = std::regex_replace(path, dateTime, "<date-time>");
  words = std::regex_replace(words, unfinished, ".new-X");
  words = std::regex_replace(words, temporary, "$1$2.X");
  return std::regex_replace(words, level, "monsters.N");
}

// The result keeps the call's word: "unlinkat a/1" gives "unlinkat a". A call without a slash
// gives an empty string.
std::string directoryOf(const std::string& call) {
  const auto slash = call.rfind('/');
  return slash == std::string::npos ? "" : call.substr(0, slash);
}

// The removals of one directory's files that come one after another, in the order of their
// names.
void sortRemovals(std::vector<std::string>& calls) {
  const auto removal = [](const std::string& call) { return call.starts_with("unlinkat "); };
  for (auto first = calls.begin(); first != calls.end();) {
    auto last = first;
    while (last != calls.end() && removal(*last) && directoryOf(*last) == directoryOf(*first))
      ++last;
    // No removal starts here, so step on by one; otherwise the loop would stand still.
    if (last == first) {
      ++first;
      continue;
    }
    std::sort(first, last);
    first = last;
  }
}

}  // namespace

TraceDocument readTraceDocument(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  TraceDocument document;
  DocumentReader reader(document);
  for (std::string line; std::getline(in, line);) reader.line(line);
  return document;
}

// The name is passed as a single word, so it may be a list or a step that takes no names.
std::vector<std::string> documentedCalls(const TraceDocument& document, const std::string& name) {
  std::vector<std::string> calls;
  expand(document, {name}, 0, calls);
  // Sorting waits for the full expansion, so removals from neighbouring steps can form one run, as
  // they do in a recorded trace.
  sortRemovals(calls);
  return calls;
}

std::vector<std::string> recordedCalls(const Trace& trace) {
  std::vector<std::string> calls;
  for (const Op& op : trace.ops) {
    std::string call = op.call + " " + inDocumentWords(op.path);
    if (op.kind == OpKind::rename || op.kind == OpKind::link)
      call += " -> " + inDocumentWords(op.toPath);
    calls.push_back(call);
  }
  // Runs after the paths are reworded, so the order follows the document's words and not the
  // varying names.
  sortRemovals(calls);
  return calls;
}

}  // namespace crash
