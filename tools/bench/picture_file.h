// Screen pictures in a file, for the minimal curses program to draw the same pictures as the
// programs under measure: a header (rows, columns, cursor row and column, from 1) and the cells
// row by row, for each picture in turn, in the machine's own byte order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct PictureCell {
  std::uint32_t glyph = U' ';
  std::int8_t foreground = -1;  // terminal colour index, -1 for the default
  std::int8_t background = -1;
  std::uint8_t bold = 0;
  std::uint8_t unused = 0;
};

struct PictureHeader {
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::int32_t cursorRow = 1;
  std::int32_t cursorColumn = 1;
};

struct Picture {
  PictureHeader header;
  std::vector<PictureCell> cells;  // row by row
};

inline bool writePictures(const std::string& path, const std::vector<Picture>& pictures) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = true;
  for (const Picture& picture : pictures)
    written = written && std::fwrite(&picture.header, sizeof picture.header, 1, file) == 1 &&
              std::fwrite(picture.cells.data(), sizeof(PictureCell), picture.cells.size(), file) ==
                  picture.cells.size();
  return std::fclose(file) == 0 && written;
}

// Every picture of the file; empty when it cannot be read.
inline std::vector<Picture> readPictures(const char* path) {
  std::vector<Picture> pictures;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return pictures;
  Picture picture;
  while (std::fread(&picture.header, sizeof picture.header, 1, file) == 1) {
    const auto count = static_cast<std::size_t>(picture.header.rows * picture.header.columns);
    picture.cells.resize(count);
    if (std::fread(picture.cells.data(), sizeof(PictureCell), count, file) != count) break;
    pictures.push_back(picture);
  }
  std::fclose(file);
  return pictures;
}

}  // namespace bench
