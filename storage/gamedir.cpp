/*
 * Returns the chosen text, even an empty one, or else info.dat's first item.
 */
#include "gamedir.h"

#include "files.h"
#include "items.h"

namespace storage {

std::string readGameDirectory(const std::optional<std::string>& chosen) {
  if (chosen) return *chosen;
  text::TextFile info = openTextFile("info.dat");
  return text::readTextItem(info);
}

}  // namespace storage
