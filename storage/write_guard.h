// Marks a data-file write under way. On the terminal a stop signal is only noted and taken at
// the next wait for a key, which never falls inside a write. Without a terminal (the
// subcommands) there is no such wait: holdStopSignalsDuringWrites() makes an end or suspend
// signal take its default action at once, or, while a write is under way, as the last one ends.
#pragma once

namespace storage {

// Held for the length of one write of a data file, a backup or a save's journal; nests.
class FileWriteGuard {
 public:
  FileWriteGuard();
  ~FileWriteGuard();
  FileWriteGuard(const FileWriteGuard&) = delete;
  FileWriteGuard& operator=(const FileWriteGuard&) = delete;
};

// For a run without a terminal: the end signals and SIGTSTP wait for the write under way.
void holdStopSignalsDuringWrites();

}  // namespace storage
