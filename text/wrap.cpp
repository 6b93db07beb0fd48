/*
 * Breaks a text into rows from the front, filling each as far as whole words allow.
 */
#include "wrap.h"

namespace text {

std::vector<std::string> wrappedLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (text.size() > width) {
    // Searching from index `width` itself lets a word that exactly fills the row stay whole.
    std::size_t cut = text.rfind(' ', width);
    std::size_t next = cut + 1;
    if (cut == std::string_view::npos || cut == 0) {
      cut = width;
      next = width;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(next);
  }
  lines.emplace_back(text);
  return lines;
}

}  // namespace text
