// One line of the bench's table: a figure of this project, the anchor measured beside it in
// the same run, and the goal; and the table itself as Markdown.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace bench {

enum class Goal {
  ratioAtMost,   // value / anchor at most the limit
  ratioAtLeast,  // value / anchor at least the limit
  valueAtMost,   // the value itself at most the limit, in its unit
};

struct Figure {
  std::string what;
  double value = 0;  // the median where the figure is measured in several runs
  double anchor = 0;
  std::string unit;        // of the value and the anchor
  std::string anchorName;  // what was measured as the anchor
  Goal goal = Goal::ratioAtMost;
  double limit = 0;
  // The least of the runs, shown beside the median; NAN where there is one run only.
  double valueMin = NAN;
  double anchorMin = NAN;
};

// A figure of runs timed against runs of the anchor: medians, with the minimums beside them.
Figure timedFigure(std::string what, const std::vector<double>& values,
                   const std::vector<double>& anchors, std::string unit, std::string anchorName,
                   Goal goal, double limit);

bool goalMet(const Figure& figure);

// | Figure | This project | Anchor | Ratio | Goal |, one row for each figure.
std::string tableText(const std::vector<Figure>& figures);

}  // namespace bench
