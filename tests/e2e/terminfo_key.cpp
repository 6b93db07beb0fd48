#include "terminfo_key.h"

#include <curses.h>
#include <term.h>

namespace e2e {

std::string terminfoKey(const std::string& term, const char* capability) {
  TERMINAL* previous = cur_term;
  int error = 0;
  // No terminal is touched: the entry is only read.
  if (setupterm(term.c_str(), -1, &error) != OK) return {};
  const char* value = tigetstr(capability);
  std::string text = value != nullptr && value != reinterpret_cast<char*>(-1) ? value : "";
  del_curterm(cur_term);
  set_curterm(previous);
  return text;
}

}  // namespace e2e
