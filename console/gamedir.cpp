#include "gamedir.h"

#include "items.h"

namespace console {

std::string readGameDirectory() {
  TextFile info = openTextFile("info.dat");
  return readTextItem(info);
}

}  // namespace console
