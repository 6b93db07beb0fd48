// The man pages' source, read as far as the tests compare it with the programs' tables: its
// .SH sections and .SS subsections, the .TP entries in them (the tag, then the lines under it),
// and each line as runs of text in one font.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace docs_test {

enum class Font { roman, bold, italic };

struct Run {
  std::string text;
  Font font;
};
using Line = std::vector<Run>;

// A source line as it is set: the arguments of a font macro (.B, .I, .BR, .RB, .IR, .RI, .BI,
// .IB) or a text line, with the \f font changes and the escapes the pages use turned into
// text. Any other request gives no runs.
Line lineOf(std::string_view source);

std::string plainText(const Line& line);

// The words of a tag, split at spaces, commas, brackets and bars: "restore [--keep N] [WHEN]"
// is restore, --keep, N, WHEN.
std::vector<std::string> tagWords(const Line& tag);

// The words set in bold, in order.
std::vector<std::string> boldWords(const std::vector<Line>& lines);

struct Entry {
  std::string section;     // the .SH heading it stands under
  std::string subsection;  // and the .SS heading, or empty
  Line tag;                // the line after .TP, and those after any .TQ, joined by a space
  std::vector<Line> body;  // the lines up to the next entry or paragraph
};

class ManPage {
 public:
  explicit ManPage(const std::filesystem::path& path);

  // The entries under the section (and the subsection, when one is given).
  std::vector<Entry> entries(std::string_view section, std::string_view subsection = {}) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace docs_test
