// A rule's verdict on a value given to it: accepted, with what is to be stored, or refused,
// with the reason: the rule the value breaks, in words. The rules of both programs give one,
// whether the value came from a screen's question or from the command line; where the game has
// words of its own for a refusal (ORDEDIT's field commands), its screens show those instead.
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
