// What a start's backups cost: from the notice's key to the list on a big game (the copies
// beside the files and the generation) against one cp of the same files, and the disk that
// backups/ takes after starts that changed nothing against the data's own size.
#pragma once

#include <cstddef>
#include <vector>

#include "figure.h"

namespace bench {

std::vector<Figure> backupFigures(std::size_t players, int runs);

}  // namespace bench
