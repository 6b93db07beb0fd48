// Reaching files in a directory that other users may write: the game directory is shared by the
// operators of a group, and root may run the tools in it. A name is followed through a symbolic
// link only by the rule the kernel applies in sticky directories: the link's owner is this
// user, root, or the owner of the directory that holds it; any other link is refused. Only
// regular files are opened: a FIFO, a device, a socket or a directory at a file's name is
// refused, never waited on.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "file_descriptor.h"

namespace storage {

enum class Links {
  followTrusted,  // a data file: a trusted link at any step is followed
  never,          // a file the tools make: a link at its name is the entry itself
};

// Where a name leads: the directory that holds the file (open), the file's name in it, and its
// status when there is an entry of that name (with Links::never, a link's own status).
struct FilePlace {
  base::FileDescriptor directory;
  std::string name;
  std::optional<struct stat> status;
  std::string shown;  // how messages name the file
};

// Finds `path`, relative to the directory `from` (or absolute), step by step. Throws
// base::FatalError: a step that cannot be taken, or a link that is not trusted (named in the
// message).
FilePlace locateFile(int from, std::string_view path, Links links, const std::string& shown,
                     const std::string& where);

// Opens the file at `place` (O_CREAT makes it with `mode`) without following a link at its
// name and without waiting on a FIFO; refuses anything but a regular file. Throws base::FatalError.
base::FileDescriptor openAt(const FilePlace& place, int flags, const std::string& where,
                            mode_t mode = 0666);

// Both steps at once. A link that takes the name between them makes the search run again.
base::FileDescriptor openRegularFile(int from, std::string_view path, Links links, int flags,
                                     const std::string& shown, const std::string& where,
                                     mode_t mode = 0666);

// Everything an open file holds from its start; throws base::FatalError.
std::string readAll(int fd, const std::string& shown, const std::string& where);

// Syncs a directory, so that the names made, renamed or removed in it last through a power
// cut. Throws base::FatalError when the sync itself fails.
void syncDirectory(int directory, const std::string& shown, const std::string& where);

// A file that is not a regular file (`what` says what it is): refused, named.
// Whether a located entry is a FIFO or a device: an operator's way of taking a report elsewhere
// or of giving an import from another program.
bool isStream(const FilePlace& place);
// Opens the FIFO or device that `place` names without following a link, and checks that it is
// the very entry that was looked at (a regular file put there since is refused, never written).
// Throws base::FatalError.
base::FileDescriptor openStream(const FilePlace& place, int flags, const std::string& where);

[[noreturn]] void refuseEntry(const std::string& shown, const std::string& what,
                              const std::string& where);
// The kind of file a mode names, for messages: "a FIFO", "a directory", ...
std::string fileKind(mode_t mode);

}  // namespace storage
