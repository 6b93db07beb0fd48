/*
 * Takes the directory from the shared state first, opening info.dat only without one.
 */
#include "gamedir.h"

#include "console.h"
#include "items.h"

namespace console {

std::string readGameDirectory() {
  if (state().chosenGameDirectory) return *state().chosenGameDirectory;
  TextFile info = openTextFile("info.dat");
  return readTextItem(info);
}

}  // namespace console
