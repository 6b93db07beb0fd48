// Marks a data-file write under way, so that a stop signal (end or suspend) can wait until the
// file is whole again: the signal side asks fileWriteInProgress() before acting.
#pragma once

namespace console {

// Held for the length of one write of a data file, a backup or a save's journal; nests.
class FileWriteGuard {
 public:
  FileWriteGuard();
  ~FileWriteGuard();
  FileWriteGuard(const FileWriteGuard&) = delete;
  FileWriteGuard& operator=(const FileWriteGuard&) = delete;
};

bool fileWriteInProgress();  // async-signal-safe

}  // namespace console
