// A rule's verdict on a value given to it: accepted, with what is to be stored, or refused,
// with the reason the operator is shown. The rules of both programs give one, whether the value
// came from a screen's question or from the command line, so that the screen and the command
// line show the same reasons.
#pragma once

#include <string>
#include <utility>

namespace text {

template <typename Stored>
struct Verdict {
  Stored stored{};
  std::string refusal;  // empty: accepted

  bool accepted() const { return refusal.empty(); }
  static Verdict accept(Stored value) { return {std::move(value), {}}; }
  static Verdict refuse(std::string reason) { return {{}, std::move(reason)}; }
};

}  // namespace text
