// A file read for one scan, a window of bytes at a time: mapped read-only where the file can be
// mapped, read into a buffer where it cannot (a pipe, a file system that does not map). The
// file is mapped once, as far as fstat saw it (again, longer, should it grow), and each window
// drops its pages from resident memory when the next is taken: one mapping costs far less
// than one for each window, and the scan holds one window's pages whatever the file's size.
//
// Each window ends where fstat says the file ends when the window is taken, so a scan meets a
// file that grows or shrinks meanwhile as reading it would. Another program may still cut the
// file short while a window is mapped, and touching a mapped page past the new end raises
// SIGBUS. For the life of the object a handler of its own turns such a fault into the end of
// the file: from the faulting page on, the window reads as zero bytes, as the rest of a file's
// last page does. Any other SIGBUS goes on to the handler that was there before, which is put
// back when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace storage {

class MappedFile {
 public:
  // `fd` is open for reading, at its start, and stays open for the life of the object. Every window
  // but the last holds whole `unit`s (the record of a file of records). Errors name `path` and
  // `where`.
  MappedFile(int fd, std::size_t unit, std::string path, std::string where);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::size_t windowSize() const { return windowSize_; }
  // The size of the file now.
  std::uint64_t fileSize() const;
  // The bytes of the file from `offset` (a multiple of windowSize()) on, at most windowSize()
  // of them; empty at or past the end of the file. Valid until the next call. Throws
  // base::FatalError.
  std::string_view window(std::uint64_t offset);
  // Reports, as a read would have, a fault that was no cut of the file but a page that could not
  // be read (throws base::FatalError). Called before the result of a scan is used.
  void finish();

 private:
  bool mapFile(std::uint64_t size);
  std::string_view guardedWindow(std::uint64_t offset, std::size_t length);
  std::string_view readWindow(std::uint64_t offset, std::size_t length);
  void releaseWindow();

  int fd_;
  std::string path_;
  std::string where_;
  std::size_t windowSize_;
  bool mapping_ = false;  // false: windows are read
  bool guarding_ = false;
  char* mapped_ = nullptr;  // the file, up to the size fstat gave when it was mapped
  std::size_t mappedLength_ = 0;
  char* windowBegin_ = nullptr;  // the window's pages, while it is taken
  std::size_t windowLength_ = 0;
  std::string buffer_;              // the window when reading
  std::uint64_t readPosition_ = 0;  // of the file, after the last read
};

}  // namespace storage
