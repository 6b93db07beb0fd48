// Prompted line input: the prompt, "? ", a line typed with the usual editing keys, and the
// item cut out of it by the item rules (asked again until the answer fits).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

inline constexpr std::size_t maxAnswerLength = 255;

std::string askText(std::string_view prompt);
float askNumber(std::string_view prompt);

// The line being typed: its text, the cursor within it and the insert mode.
struct LineEditor {
  std::string text;
  std::size_t cursor = 0;
  bool inserting = true;
};

enum class EditResult { editing, finished };

// Applies one key text to the line. Enter finishes it; characters beyond 255 are refused.
EditResult applyKey(LineEditor& editor, const std::string& key);

// Reads one line at the cursor, echoing it, until Enter; leaves the cursor at column 1 of
// the row after the line.
std::string readLine();

}  // namespace console
