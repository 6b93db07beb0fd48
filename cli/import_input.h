// What an import reads: the file it names, or standard input for "-", read whole up to a bound
// that the caller works out from the files the rows are for, so that no input can take more
// memory than an export of those files (and a margin) would.
#pragma once

#include <cstddef>
#include <string>

namespace cli {

// Throws base::FatalError for a file that cannot be read, and for one of more than `bound`
// bytes (the reading stops there).
std::string readImportInput(const std::string& path, std::size_t bound);

}  // namespace cli
