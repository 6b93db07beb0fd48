/*
 * Turns measured runs into figures, judges them against their goals and lays them out as a
 * Markdown table. The ratio is worked out afresh from value and anchor wherever it is needed, and
 * NAN stands for what does not exist: a ratio to a zero anchor, or the least of a single run.
 */
#include "figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "pty_steps.h"

namespace bench {

namespace {

// Three significant digits, whole numbers from 1000 on.
std::string numberText(double n) {
  char text[32];
  // In %.3g 1234.6 would become 1.23e+03; this way it gives 1235, while 12.345 gives 12.3.
  if (std::fabs(n) >= 1000 || n == std::floor(n))
    std::snprintf(text, sizeof text, "%.0f", n);
  else
    std::snprintf(text, sizeof text, "%.3g", n);
  return text;
}

std::string withUnit(double n, const std::string& unit) {
  return numberText(n) + " " + unit;
}

// The median, and the least run beside it where there are several.
std::string measuredText(double median, double least, const std::string& unit) {
  return withUnit(median, unit) + (std::isnan(least) ? "" : ", min " + withUnit(least, unit));
}

double ratioOf(const Figure& figure) {
  return figure.anchor == 0 ? NAN : figure.value / figure.anchor;
}

std::string ratioText(const Figure& figure) {
  const double ratio = ratioOf(figure);
  return std::isnan(ratio) ? "-" : numberText(ratio) + "x";
}

std::string goalText(const Figure& figure) {
  switch (figure.goal) {
    case Goal::ratioAtMost:
      return "<= " + numberText(figure.limit) + "x";
    case Goal::ratioAtLeast:
      return ">= " + numberText(figure.limit) + "x";
    case Goal::valueAtMost:
      return "<= " + withUnit(figure.limit, figure.unit);
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace

Figure timedFigure(std::string what, const std::vector<double>& values,
                   const std::vector<double>& anchors, std::string unit, std::string anchorName,
                   Goal goal, double limit) {
  // Filled by position, so this must follow the order of Figure's members; swapped numbers would
  // still compile.
  return {std::move(what), median(values),        median(anchors),
          std::move(unit), std::move(anchorName), goal,
          limit,           minimumOf(values),     minimumOf(anchors)};
}

// Limits are inclusive and compared unrounded: a ratio of 1.204 shows as 1.2x yet misses a limit
// of 1.2. A NAN ratio compares false and so misses either ratio goal, while valueAtMost does not
// look at the anchor.
bool goalMet(const Figure& figure) {
  switch (figure.goal) {
    case Goal::ratioAtMost:
      return ratioOf(figure) <= figure.limit;
    case Goal::ratioAtLeast:
      return ratioOf(figure) >= figure.limit;
    case Goal::valueAtMost:
      return figure.value <= figure.limit;
  }
  return false;
}

std::string tableText(const std::vector<Figure>& figures) {
  std::string table =
      "| Figure | This project | Anchor | Ratio | Goal |\n"
      "|---|---|---|---|---|\n";
  // Names go in unescaped, so a | in one would split its cell.
  for (const Figure& figure : figures)
    table += "| " + figure.what + " | " + measuredText(figure.value, figure.valueMin, figure.unit) +
             " | " + measuredText(figure.anchor, figure.anchorMin, figure.unit) + " (" +
             figure.anchorName + ") | " + ratioText(figure) + " | " + goalText(figure) +
             (goalMet(figure) ? "" : " (missed)") + " |\n";
  return table;
}

}  // namespace bench
