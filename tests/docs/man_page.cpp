/*
 * Reads the source of a manual page into entries, each with its section, subsection, tag and body,
 * so that tests can look up what is documented. The constructor goes through the file once, line
 * by line, and lets headings and paragraph macros open or close the current entry. Lines of text
 * pass through lineOf, which splits off a macro and its arguments, picks the fonts and decodes the
 * escapes into runs of one font each. The word functions then work on those runs, not on the
 * source.
 */
#include "man_page.h"

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace docs_test {

namespace {

// The special characters the pages use, by their \( names.
const std::map<std::string, std::string, std::less<>> specialCharacters{
    {"dq", "\""}, {"lq", "\""}, {"rq", "\""}, {"->", "->"}, {":a", "a"}, {"~n", "n"}};

// Text in the font of the last run joins that run, so neighbouring runs differ in font and none is
// empty. appendSet adds one character at a time and relies on this: "ab" in bold is one run, not
// two.
void appendText(Line& line, std::string_view text, Font font) {
  if (text.empty()) return;
  if (!line.empty() && line.back().font == font)
    line.back().text += text;
  else
    line.push_back({std::string(text), font});
}

// Sets `source` in `line`, starting in `font`; gives the font it ends in.
Font appendSet(Line& line, std::string_view source, Font font) {
  // Starts equal to the current font, so a \fP before any other font change alters nothing.
  Font previous = font;
  for (std::size_t i = 0; i < source.size(); ++i) {
    // A backslash that ends the line has nothing to escape and is kept as text.
    if (source[i] != '\\' || i + 1 == source.size()) {
      appendText(line, source.substr(i, 1), font);
      continue;
    }
    const char escape = source[++i];
    if (escape == 'f' && i + 1 < source.size()) {
      const char name = source[++i];
      const Font chosen = name == 'B' ? Font::bold : name == 'I' ? Font::italic : Font::roman;
      // The new font is worked out before `previous` is overwritten. From roman, \fB gives bold
      // and \fP roman again; a second \fP would return to bold.
      const Font next = name == 'P' ? previous : chosen;
      previous = font;
      font = next;
    } else if (escape == '(' && i + 2 < source.size()) {
      const auto special = specialCharacters.find(source.substr(i + 1, 2));
      // A name not in the table shows as "?" instead of disappearing from the text.
      appendText(line, special == specialCharacters.end() ? "?" : special->second, font);
      i += 2;
    } else if (escape == '"') {
      break;  // a comment to the end of the line
    } else if (escape == '-' || escape == '`' || escape == ' ') {
      appendText(line, std::string(1, escape), font);
    } else if (escape == 'e') {
      appendText(line, "\\", font);
    } else if (escape != '&' && escape != '%') {
      // An escape not handled above leaves its own character; \& and \% leave nothing.
      appendText(line, std::string(1, escape), font);
    }
  }
  return font;
}

// A request's arguments: split at spaces, a double-quoted one kept whole ("" in it is a quote).
std::vector<std::string> argumentsOf(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string argument;
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        // A quote closes the argument unless another follows: "a ""b""" gives a "b".
        if (text[i] == '"' && (i + 1 == text.size() || text[i + 1] != '"')) break;
        if (text[i] == '"') ++i;
        argument += text[i];
      }
      // Steps over the closing quote. If there was none, i ends beyond the text, which still stops
      // the outer loop.
      ++i;
    } else {
      for (; i < text.size() && text[i] != ' '; ++i) {
        argument += text[i];
        // The character after a backslash is taken along, so an escaped space does not split the
        // argument. The backslash stays for appendSet to decode.
        if (text[i] == '\\' && i + 1 < text.size()) argument += text[++i];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// The fonts of a font macro's arguments, in turn; none for any other request.
std::vector<Font> macroFonts(std::string_view name) {
  const auto fontOf = [](char c) {
    return c == 'B' ? Font::bold : c == 'I' ? Font::italic : Font::roman;
  };
  // The number of fonts tells lineOf what to do: one joins the arguments with spaces, two
  // alternate without spaces, none drops the line.
  if (name == "B" || name == "I") return {fontOf(name[0])};
  for (const char* pair : {"BR", "RB", "IR", "RI", "BI", "IB"})
    if (name == pair) return {fontOf(name[0]), fontOf(name[1])};
  return {};
}

struct Request {
  std::string name;
  std::string rest;
};

std::optional<Request> requestOf(std::string_view source) {
  if (source.empty() || (source[0] != '.' && source[0] != '\'')) return std::nullopt;
  const std::size_t end = source.find(' ');
  // For ".SH NAME" the space is at 3, so the name is the two characters from 1, "SH", and the rest
  // is "NAME".
  Request request{std::string(source.substr(1, end == std::string_view::npos ? end : end - 1)),
                  end == std::string_view::npos ? "" : std::string(source.substr(end + 1))};
  return request;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

// A request that sets no font gives an empty line, which the constructor passes over. Every text
// line starts in roman; a font left open does not carry over to the next.
Line lineOf(std::string_view source) {
  Line line;
  const std::optional<Request> request = requestOf(source);
  if (!request) {
    appendSet(line, source, Font::roman);
    return line;
  }
  const std::vector<Font> fonts = macroFonts(request->name);
  if (fonts.empty()) return line;
  const std::vector<std::string> arguments = argumentsOf(request->rest);
  if (fonts.size() == 1) {
    appendSet(line, joined(arguments), fonts[0]);
    return line;
  }
  // ".BR ls (1)" gives "ls" in bold and "(1)" in roman, read together as "ls(1)". Each argument
  // starts in its own font, whatever escapes the one before held.
  for (std::size_t i = 0; i < arguments.size(); ++i) appendSet(line, arguments[i], fonts[i % 2]);
  return line;
}

std::string plainText(const Line& line) {
  std::string text;
  for (const Run& run : line) text += run.text;
  return text;
}

// "-o, --output [FILE]" gives "-o", "--output" and "FILE"; an equals sign does not split a word.
std::vector<std::string> tagWords(const Line& tag) {
  std::string text = plainText(tag);
  for (char& c : text)
    if (c == ',' || c == '[' || c == ']' || c == '|') c = ' ';
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Each bold run is split by itself, so of a word that changes font midway only the bold part is
// given. Repeated words stay repeated.
std::vector<std::string> boldWords(const std::vector<Line>& lines) {
  std::vector<std::string> words;
  for (const Line& line : lines) {
    for (const Run& run : line) {
      if (run.font != Font::bold) continue;
      std::istringstream in(run.text);
      for (std::string word; in >> word;) words.push_back(word);
    }
  }
  return words;
}

ManPage::ManPage(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::string section;
  std::string subsection;
  bool open = false;      // an entry is being read
  bool wantsTag = false;  // the next text line is (part of) its tag
  for (std::string source; std::getline(in, source);) {
    if (source.starts_with(".\\\"")) continue;
    const std::optional<Request> request = requestOf(source);
    const std::string name = request ? request->name : "";
    if (name == "SH" || name == "SS") {
      (name == "SH" ? section : subsection) = joined(argumentsOf(request->rest));
      // Entries ahead of the new section's first subsection must not carry the old section's
      // subsection.
      if (name == "SH") subsection.clear();
      open = wantsTag = false;
    } else if (name == "TP") {
      entries_.push_back({section, subsection, {}, {}});
      open = wantsTag = true;
    } else if (name == "TQ") {
      // Adds another tag line to the entry just begun; outside an entry it has no effect.
      wantsTag = open;
    } else if (name == "PP" || name == "LP" || name == "P" || name == "IP") {
      open = wantsTag = false;
    } else if (const Line line = lineOf(source); open && !line.empty()) {
      // An entry exists here, because `open` is set only after one is pushed. Empty lines never
      // get this far, so the tag may follow later than directly after TP.
      Line& tag = entries_.back().tag;
      if (!wantsTag) {
        entries_.back().body.push_back(line);
        continue;
      }
      // Tags added through TQ are separated by a space: "-h" and then "--help" become "-h --help".
      if (!tag.empty()) appendText(tag, " ", Font::roman);
      for (const Run& run : line) appendText(tag, run.text, run.font);
      wantsTag = false;
    }
  }
}

// An empty `subsection` matches every entry of the section, not just those outside a subsection.
// The entries are copies, in page order.
std::vector<Entry> ManPage::entries(std::string_view section, std::string_view subsection) const {
  std::vector<Entry> found;
  for (const Entry& entry : entries_)
    if (entry.section == section && (subsection.empty() || entry.subsection == subsection))
      found.push_back(entry);
  return found;
}

}  // namespace docs_test
