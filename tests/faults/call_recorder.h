// The fault shim's recorder: with ORD_FAULT_RECORD=FILE, every armed call that changes the file
// system or syncs it is appended to FILE as one line, with what a replay of it needs. A file or
// directory is named by its identity, "DEVICE:INODE"; a directory entry by its directory's
// identity and its name; names and bytes are written in hex. Each line is the call's name as
// the program made it, the kind of change, then the kind's fields:
//
//   create  DIRECTORY NAME FILE MODE UID GID   a file made by an open
//   mkdir   DIRECTORY NAME FILE MODE UID GID
//   write   FILE OFFSET BYTES                  write, pwrite, copy_file_range
//   truncate FILE SIZE                         ftruncate, an open with O_TRUNC
//   rename  FROM-DIRECTORY FROM TO-DIRECTORY TO FILE
//   link    FROM-DIRECTORY FROM TO-DIRECTORY TO FILE
//   unlink  DIRECTORY NAME FILE                unlink, unlinkat (a directory too)
//   chmod   FILE MODE
//   chown   FILE UID GID
//   sync    FILE                               fsync, of a file or a directory
//   datasync FILE                              fdatasync
//
// Calls on what is not a regular file or a directory (a pipe, a terminal) are not recorded.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>

namespace recorder {

// Whether ORD_FAULT_RECORD is set: the calls below do nothing otherwise.
bool recording();

// What an entry was before a call changes it: none when it did not exist.
std::optional<struct stat> entryBefore(int directory, const char* path);

// Each after its call succeeded, with the call's name ("openat", "renameat2", ...).
void opened(const char* call, int directory, const char* path, int flags,
            const std::optional<struct stat>& before, int fd);
void madeDirectory(const char* call, int directory, const char* path);
void wrote(const char* call, int fd, const void* bytes, size_t count, off_t offset);
// After write() or copy_file_range() without offsets: the bytes ended at the file's position.
void wroteAtPosition(const char* call, int fd, const void* bytes, size_t count);
// After copy_file_range(): `count` bytes went from `from` to `to`; null offsets are the files'
// positions, which the copy moved on.
void copied(const char* call, int from, const off64_t* fromOffset, int to, const off64_t* toOffset,
            size_t count);
void truncated(const char* call, int fd, off_t size);
void renamed(const char* call, int fromDirectory, const char* from, int toDirectory,
             const char* to);
void linked(const char* call, int fromDirectory, const char* from, int toDirectory, const char* to);
void unlinked(const char* call, int directory, const char* path,
              const std::optional<struct stat>& before);
void changedMode(const char* call, int fd, mode_t mode);
void changedOwner(const char* call, int fd);
void synced(const char* call, int fd, bool dataOnly);

}  // namespace recorder
