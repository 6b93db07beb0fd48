#include "svg_picture.h"

#include <array>
#include <string>

namespace docs_test {

namespace {

constexpr int rows = 25;
constexpr int columns = 80;
constexpr int cellWidth = 9;
constexpr int cellHeight = 18;
constexpr int baseline = 14;  // from the top of a cell
constexpr int fontSize = 15;

// The PC text palette, by PC colour number.
constexpr std::array<std::string_view, 16> palette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
static_assert(palette.size() == 16);

// A cell the program never painted shows in the PC's start colours, light grey on black.
int foregroundOf(const e2e::ShownCell& cell) {
  const int colour = e2e::pcForeground(cell);
  return colour < 0 ? 7 : colour;
}
int backgroundOf(const e2e::ShownCell& cell) {
  const int colour = e2e::pcBackground(cell);
  return colour < 0 ? 0 : colour;
}

void appendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      e2e::appendUtf8(out, c);
  }
}

std::string number(int value) {
  return std::to_string(value);
}

// Runs of cells in one background colour other than black (the picture's own background).
void appendBackgrounds(std::string& svg, const e2e::PtySession& session, int row) {
  for (int column = 1; column <= columns;) {
    const int colour = backgroundOf(session.cellAt(row, column));
    int end = column;
    while (end <= columns && backgroundOf(session.cellAt(row, end)) == colour) ++end;
    if (colour != 0) {
      svg += "<rect x=\"" + number((column - 1) * cellWidth) + "\" y=\"" +
             number((row - 1) * cellHeight) + "\" width=\"" + number((end - column) * cellWidth) +
             "\" height=\"" + number(cellHeight) + "\" fill=\"" + std::string(palette[colour]) +
             "\"/>\n";
    }
    column = end;
  }
}

bool isBlank(char32_t c) {
  return c == U' ' || c == U'\u00A0';
}

// The foreground of each cell of a row as it is drawn: a blank shows no foreground, so it
// joins the text before it (blanks at the start of the row the first text after them), and
// the picture depends only on what can be seen.
std::array<int, columns> drawnForegrounds(const e2e::PtySession& session, int row) {
  std::array<int, columns> colours{};
  int colour = 7;
  for (int column = columns; column >= 1; --column)
    if (!isBlank(session.cellAt(row, column).character))
      colour = foregroundOf(session.cellAt(row, column));
  for (int column = 1; column <= columns; ++column) {
    const e2e::ShownCell cell = session.cellAt(row, column);
    if (!isBlank(cell.character)) colour = foregroundOf(cell);
    colours[static_cast<std::size_t>(column - 1)] = colour;
  }
  return colours;
}

// Runs of cells in one foreground colour; a run of blanks draws nothing. Each run is
// stretched to its cells, so a glyph that the font lacks cannot shift the rest of the row.
void appendTexts(std::string& svg, const e2e::PtySession& session, int row) {
  const std::array<int, columns> colours = drawnForegrounds(session, row);
  const auto colourAt = [&](int column) { return colours[static_cast<std::size_t>(column - 1)]; };
  for (int column = 1; column <= columns;) {
    const int colour = colourAt(column);
    std::string text;
    bool blank = true;
    int end = column;
    for (; end <= columns && colourAt(end) == colour; ++end) {
      const char32_t c = session.cellAt(row, end).character;
      if (c != U' ') blank = false;
      appendEscaped(text, c == 0 ? U' ' : c);
    }
    if (!blank) {
      svg += "<text x=\"" + number((column - 1) * cellWidth) + "\" y=\"" +
             number((row - 1) * cellHeight + baseline) + "\" textLength=\"" +
             number((end - column) * cellWidth) + "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" +
             std::string(palette[colour]) + "\">" + text + "</text>\n";
    }
    column = end;
  }
}

}  // namespace

std::string svgPicture(const e2e::PtySession& session, std::string_view title) {
  const int width = columns * cellWidth;
  const int height = rows * cellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) +
                    "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + " " +
                    number(height) + "\" xml:space=\"preserve\">\n";
  svg += "<title>";
  for (const char c : title) appendEscaped(svg, static_cast<char32_t>(c));  // an ASCII title
  svg += "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(palette[0]) + "\"/>\n";
  for (int row = 1; row <= rows; ++row) appendBackgrounds(svg, session, row);
  svg += "<g font-family=\"DejaVu Sans Mono, Consolas, Menlo, monospace\" font-size=\"" +
         number(fontSize) + "\">\n";
  for (int row = 1; row <= rows; ++row) appendTexts(svg, session, row);
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace docs_test
