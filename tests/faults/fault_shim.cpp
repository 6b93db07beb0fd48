// A fault-injection shim for the write paths. It interposes the file system calls that a
// write makes and, while armed, counts them; at a chosen call it kills the process, makes the
// call fail with an errno, makes a write short, or stalls there until a test lets it go on. It
// is linked into the write-path driver (which arms it around the one write under test) or
// preloaded into a whole program (ORD_FAULT_ARMED=1 arms it from the start).
//
// Environment:
//   ORD_FAULT_TRACE=FILE    append one line per counted call: its family name
//   ORD_FAULT_FILES=FILE    append one line per counted write, sync and rename: "write PATH",
//                           "sync PATH" (the file or directory the descriptor is open on) or
//                           "rename TO" (its path, also for a name in a directory's handle)
//   ORD_FAULT_KILL_AT=N     SIGKILL at the Nth counted call, before it runs
//   ORD_FAULT_SIGNAL=NUMBER raise this signal there instead of SIGKILL
//   ORD_FAULT_CALL=FAMILY   open, write (copy_file_range too), pwrite, fsync or rename: the
//                           family to fail
//   ORD_FAULT_ERRNO=NAME    ENOSPC, EIO, EACCES, EFBIG; "short" writes half and returns;
//                           "short+NAME" writes half, then the next call fails with NAME
//                           (a disk that fills up in the middle of a write)
//   ORD_FAULT_NTH=N         the Nth call of the family fails (default 1)
//   ORD_FAULT_PERMANENT=1   that call and every later one of the family fail
//   ORD_FAULT_ARMED=1       armed from the start
//   ORD_FAULT_ARM_PATH=TEXT armed from the first open whose file name holds TEXT on, that
//                           open counted (to catch one write inside a whole program)
//   ORD_FAULT_RECORD=FILE   append every armed call that changes the file system or syncs it,
//                           with what a replay needs (call_recorder.h)
//   ORD_FAULT_SKIP_SYNC=N   the Nth armed fsync or fdatasync does nothing and reports success
//                           (a sync left out of the program), and is not recorded
//   ORD_FAULT_STALL_CALL=FAMILY, ORD_FAULT_STALL_PATH=TEXT, ORD_FAULT_STALL_FILE=FILE
//                           at the first call of FAMILY (open, write, pwrite, fsync, rename or
//                           unlink) on a file whose name holds TEXT (the file a descriptor is
//                           open on; either name of a rename), armed or not, the process makes
//                           FILE and waits until it is removed (30 s at most) before the call
//                           runs: a test sees that it got there, runs another process
//                           meanwhile, then lets it go on
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "call_recorder.h"

namespace {

enum class Family { open, write, pwrite, fsync, rename, other };

constexpr const char* familyNames[] = {"open", "write", "pwrite", "fsync", "rename", "other"};

struct ErrnoName {
  const char* name;
  int value;
};

constexpr ErrnoName errnoNames[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"EFBIG", EFBIG}, {"EDQUOT", EDQUOT},
};

int errnoNamed(std::string_view name) {
  for (const auto& entry : errnoNames)
    if (name == entry.name) return entry.value;
  return EIO;
}

struct Settings {
  bool loaded = false;
  bool armed = false;
  const char* tracePath = nullptr;
  long killAt = 0;
  int signal = SIGKILL;
  const char* armPath = nullptr;
  bool failing = false;
  Family failFamily = Family::other;
  int failErrno = 0;
  bool shortWrite = false;
  int errnoAfterShort = 0;
  long nth = 1;
  bool permanent = false;
  long counted = 0;               // armed calls of every family
  long familyCount[6] = {};       // armed calls per family
  bool shortDone = false;         // the short write has happened
  bool failedAfterShort = false;  // and the call after it has failed
  const char* stallCall = nullptr;
  const char* stallPath = nullptr;
  const char* stallFile = nullptr;
  bool stalled = false;  // the stall has happened (there is one at most)
  long skipSync = 0;     // the armed sync to leave out, from 1; 0 for none
  long syncs = 0;        // armed syncs so far
};

Settings settings;

long numberFrom(const char* name, long fallback) {
  const char* text = getenv(name);
  return text && *text ? strtol(text, nullptr, 10) : fallback;
}

void loadSettings() {
  if (settings.loaded) return;
  settings.loaded = true;
  settings.armed = numberFrom("ORD_FAULT_ARMED", 0) != 0;
  settings.tracePath = getenv("ORD_FAULT_TRACE");
  settings.killAt = numberFrom("ORD_FAULT_KILL_AT", 0);
  settings.signal = static_cast<int>(numberFrom("ORD_FAULT_SIGNAL", SIGKILL));
  settings.armPath = getenv("ORD_FAULT_ARM_PATH");
  settings.nth = numberFrom("ORD_FAULT_NTH", 1);
  settings.permanent = numberFrom("ORD_FAULT_PERMANENT", 0) != 0;
  settings.stallCall = getenv("ORD_FAULT_STALL_CALL");
  settings.stallPath = getenv("ORD_FAULT_STALL_PATH");
  settings.stallFile = getenv("ORD_FAULT_STALL_FILE");
  settings.stalled = !settings.stallCall || !settings.stallPath || !settings.stallFile;
  settings.skipSync = numberFrom("ORD_FAULT_SKIP_SYNC", 0);
  const char* call = getenv("ORD_FAULT_CALL");
  const char* error = getenv("ORD_FAULT_ERRNO");
  if (!call || !error) return;
  for (int family = 0; family < 5; ++family)
    if (std::string_view(call) == familyNames[family]) settings.failFamily = Family(family);
  if (settings.failFamily == Family::other) return;
  settings.failing = true;
  const std::string_view errorName = error;
  if (errorName.starts_with("short")) {
    settings.shortWrite = true;
    if (errorName.size() > 6) settings.errnoAfterShort = errnoNamed(errorName.substr(6));
  } else {
    settings.failErrno = errnoNamed(errorName);
  }
}

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void trace(Family family) {
  if (!settings.tracePath) return;
  static auto realOpen = real<int (*)(const char*, int, ...)>("open");
  static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
  static auto realClose = real<int (*)(int)>("close");
  const int fd = realOpen(settings.tracePath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[16];
  const int length = snprintf(line, sizeof line, "%s\n", familyNames[int(family)]);
  realWrite(fd, line, size_t(length));
  realClose(fd);
}

// The name of the file that descriptor `fd` is open on, in `named`; null when unknown.
const char* fileOfDescriptor(int fd, char (&named)[4096]) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, named, sizeof named - 1);
  if (length < 0) return nullptr;
  named[length] = '\0';
  return named;
}

// One line of ORD_FAULT_FILES for a call on `path`, or on descriptor `fd` when path is null.
void traceFile(const char* kind, int fd, const char* path = nullptr) {
  const char* tracePath = getenv("ORD_FAULT_FILES");
  if (!settings.armed || !tracePath) return;
  static auto realOpen = real<int (*)(const char*, int, ...)>("open");
  static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
  static auto realClose = real<int (*)(int)>("close");
  char named[4096] = {};
  if (!path && !(path = fileOfDescriptor(fd, named))) return;
  const int out = realOpen(tracePath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) return;
  char line[4200];
  const int length = snprintf(line, sizeof line, "%s %s\n", kind, path);
  realWrite(out, line, size_t(length));
  realClose(out);
}

// The rename's new name, as a path: a relative one is in the directory open as `directory`.
void traceRename(int directory, const char* name) {
  if (name[0] == '/' || directory == AT_FDCWD) {
    traceFile("rename", -1, name);
    return;
  }
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", directory);
  char held[4096] = {};
  if (readlink(link, held, sizeof held - 1) < 0) return;
  char path[4200];
  snprintf(path, sizeof path, "%s/%s", held, name);
  traceFile("rename", -1, path);
}

bool holdsStallPath(const char* path) {
  return path && std::strstr(path, settings.stallPath);
}

// The stall of ORD_FAULT_STALL_*, at a call of family `call` on `path` (or `otherPath`), or on
// descriptor `fd` when path is null: FILE made, then a wait until it is gone.
void stallAt(const char* call, int fd, const char* path = nullptr,
             const char* otherPath = nullptr) {
  loadSettings();
  if (settings.stalled || std::strcmp(call, settings.stallCall) != 0) return;
  char named[4096] = {};
  if (!path) path = fileOfDescriptor(fd, named);
  if (!holdsStallPath(path) && !holdsStallPath(otherPath)) return;
  settings.stalled = true;
  static auto realOpen = real<int (*)(const char*, int, ...)>("open");
  static auto realClose = real<int (*)(int)>("close");
  const int made = realOpen(settings.stallFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (made < 0) return;
  realClose(made);
  constexpr long limitSeconds = 30;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  struct stat info {};
  while (stat(settings.stallFile, &info) == 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= limitSeconds) return;
    const timespec pause{0, 1000000};  // 1 ms
    nanosleep(&pause, nullptr);
  }
}

enum class Verdict { run, fail, shortWrite };

// Counts one call and says what to do with it: run it, fail it (errno set), or write short.
Verdict decide(Family family) {
  loadSettings();
  if (!settings.armed) return Verdict::run;
  ++settings.counted;
  const long ofFamily = ++settings.familyCount[int(family)];
  trace(family);
  if (settings.killAt == settings.counted) raise(settings.signal);
  if (!settings.failing || family != settings.failFamily) return Verdict::run;
  if (settings.shortWrite) {
    if (ofFamily == settings.nth || (settings.permanent && ofFamily > settings.nth))
      return Verdict::shortWrite;
    if (settings.shortDone && settings.errnoAfterShort != 0 && !settings.failedAfterShort) {
      settings.failedAfterShort = true;
      errno = settings.errnoAfterShort;
      return Verdict::fail;
    }
    return Verdict::run;
  }
  if (ofFamily == settings.nth || (settings.permanent && ofFamily > settings.nth)) {
    errno = settings.failErrno;
    return Verdict::fail;
  }
  return Verdict::run;
}

size_t shortened(size_t count) {
  settings.shortDone = true;
  return count > 1 ? count / 2 : count;
}

// An open of the file named by ORD_FAULT_ARM_PATH arms the shim.
void armOnPath(const char* path) {
  loadSettings();
  if (!settings.armed && settings.armPath && path && std::strstr(path, settings.armPath))
    settings.armed = true;
}

// Whether this call is recorded: the shim is armed and ORD_FAULT_RECORD names a file.
bool records() {
  loadSettings();
  return settings.armed && recorder::recording();
}

std::optional<struct stat> entryIfRecording(int directory, const char* path) {
  return records() ? recorder::entryBefore(directory, path) : std::nullopt;
}

// An armed sync that ORD_FAULT_SKIP_SYNC leaves out.
bool skipsSync() {
  loadSettings();
  return settings.armed && ++settings.syncs == settings.skipSync;
}

template <typename Open>
int openRecorded(const char* call, int directory, const char* path, int flags, Open open) {
  const auto before = entryIfRecording(directory, path);
  const int fd = open();
  if (fd >= 0 && records()) recorder::opened(call, directory, path, flags, before, fd);
  return fd;
}

mode_t modeArgument(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

// The write-path driver arms the shim around the write under test.
__attribute__((visibility("default"))) void ordFaultArm(int on) {
  loadSettings();
  settings.armed = on != 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  static auto next = real<int (*)(const char*, int, ...)>("open");
  armOnPath(path);
  stallAt("open", -1, path);
  if (decide(Family::open) == Verdict::fail) return -1;
  return openRecorded("open", AT_FDCWD, path, flags, [&] { return next(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  static auto next = real<int (*)(const char*, int, ...)>("open64");
  armOnPath(path);
  stallAt("open", -1, path);
  if (decide(Family::open) == Verdict::fail) return -1;
  return openRecorded("open", AT_FDCWD, path, flags, [&] { return next(path, flags, mode); });
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  static auto next = real<int (*)(int, const char*, int, ...)>("openat");
  armOnPath(path);
  stallAt("open", -1, path);
  if (decide(Family::open) == Verdict::fail) return -1;
  return openRecorded("openat", directory, path, flags,
                      [&] { return next(directory, path, flags, mode); });
}

int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  static auto next = real<int (*)(int, const char*, int, ...)>("openat64");
  armOnPath(path);
  stallAt("open", -1, path);
  if (decide(Family::open) == Verdict::fail) return -1;
  return openRecorded("openat", directory, path, flags,
                      [&] { return next(directory, path, flags, mode); });
}

// glibc opens the temporary inside mkostemp without going through open().
int mkostemp(char* pattern, int flags) {
  static auto next = real<int (*)(char*, int)>("mkostemp");
  armOnPath(pattern);
  stallAt("open", -1, pattern);
  if (decide(Family::open) == Verdict::fail) return -1;
  const int fd = next(pattern, flags);
  if (fd >= 0 && records()) recorder::opened("mkostemp", AT_FDCWD, pattern, O_CREAT, {}, fd);
  return fd;
}

int mkostemp64(char* pattern, int flags) {
  static auto next = real<int (*)(char*, int)>("mkostemp64");
  armOnPath(pattern);
  stallAt("open", -1, pattern);
  if (decide(Family::open) == Verdict::fail) return -1;
  const int fd = next(pattern, flags);
  if (fd >= 0 && records()) recorder::opened("mkostemp", AT_FDCWD, pattern, O_CREAT, {}, fd);
  return fd;
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  traceFile("write", fd);
  stallAt("write", fd);
  switch (decide(Family::write)) {
    case Verdict::fail:
      return -1;
    case Verdict::shortWrite:
      count = shortened(count);
      break;
    case Verdict::run:
      break;
  }
  const ssize_t written = next(fd, bytes, count);
  if (written > 0 && records()) recorder::wroteAtPosition("write", fd, bytes, size_t(written));
  return written;
}

// The kernel's copy between two files writes the second: counted, traced and failed as a write.
ssize_t copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset, size_t count,
                        unsigned int flags) {
  static auto next =
      real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
  traceFile("write", to);
  stallAt("write", to);
  switch (decide(Family::write)) {
    case Verdict::fail:
      return -1;
    case Verdict::shortWrite:
      count = shortened(count);
      break;
    case Verdict::run:
      break;
  }
  const ssize_t copied = next(from, fromOffset, to, toOffset, count, flags);
  if (copied > 0 && records())
    recorder::copied("copy_file_range", from, fromOffset, to, toOffset, size_t(copied));
  return copied;
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  traceFile("write", fd);
  stallAt("pwrite", fd);
  switch (decide(Family::pwrite)) {
    case Verdict::fail:
      return -1;
    case Verdict::shortWrite:
      count = shortened(count);
      break;
    case Verdict::run:
      break;
  }
  const ssize_t written = next(fd, bytes, count, offset);
  if (written > 0 && records()) recorder::wrote("pwrite", fd, bytes, size_t(written), offset);
  return written;
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
  static auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  traceFile("write", fd);
  stallAt("pwrite", fd);
  switch (decide(Family::pwrite)) {
    case Verdict::fail:
      return -1;
    case Verdict::shortWrite:
      count = shortened(count);
      break;
    case Verdict::run:
      break;
  }
  const ssize_t written = next(fd, bytes, count, offset);
  if (written > 0 && records()) recorder::wrote("pwrite", fd, bytes, size_t(written), offset);
  return written;
}

int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  stallAt("fsync", fd);
  if (decide(Family::fsync) == Verdict::fail) return -1;
  if (skipsSync()) return 0;
  const int result = next(fd);
  if (result == 0) traceFile("sync", fd);
  if (result == 0 && records()) recorder::synced("fsync", fd, false);
  return result;
}

int fdatasync(int fd) {
  static auto next = real<int (*)(int)>("fdatasync");
  stallAt("fsync", fd);
  if (decide(Family::fsync) == Verdict::fail) return -1;
  if (skipsSync()) return 0;
  const int result = next(fd);
  if (result == 0) traceFile("sync", fd);
  if (result == 0 && records()) recorder::synced("fdatasync", fd, true);
  return result;
}

int rename(const char* from, const char* to) {
  static auto next = real<int (*)(const char*, const char*)>("rename");
  stallAt("rename", -1, from, to);
  if (decide(Family::rename) == Verdict::fail) return -1;
  const int result = next(from, to);
  if (result == 0) traceFile("rename", -1, to);
  if (result == 0 && records()) recorder::renamed("rename", AT_FDCWD, from, AT_FDCWD, to);
  return result;
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  stallAt("rename", -1, from, to);
  if (decide(Family::rename) == Verdict::fail) return -1;
  const int result = next(fromDirectory, from, toDirectory, to);
  if (result == 0) traceRename(toDirectory, to);
  if (result == 0 && records()) recorder::renamed("renameat", fromDirectory, from, toDirectory, to);
  return result;
}

// Not counted, as before the recorder: recorded only.
int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned int flags) {
  static auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  const int result = next(fromDirectory, from, toDirectory, to, flags);
  if (result == 0 && records())
    recorder::renamed("renameat2", fromDirectory, from, toDirectory, to);
  return result;
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
  static auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  const int result = next(fromDirectory, from, toDirectory, to, flags);
  if (result == 0 && records()) recorder::linked("linkat", fromDirectory, from, toDirectory, to);
  return result;
}

int mkdirat(int directory, const char* path, mode_t mode) {
  static auto next = real<int (*)(int, const char*, mode_t)>("mkdirat");
  const int result = next(directory, path, mode);
  if (result == 0 && records()) recorder::madeDirectory("mkdirat", directory, path);
  return result;
}

// Counted so that a kill can fall between any two steps; never failed.
int fchmod(int fd, mode_t mode) {
  static auto next = real<int (*)(int, mode_t)>("fchmod");
  decide(Family::other);
  const int result = next(fd, mode);
  if (result == 0 && records()) recorder::changedMode("fchmod", fd, mode);
  return result;
}

int fchown(int fd, uid_t owner, gid_t group) {
  static auto next = real<int (*)(int, uid_t, gid_t)>("fchown");
  decide(Family::other);
  const int result = next(fd, owner, group);
  if (result == 0 && records()) recorder::changedOwner("fchown", fd);
  return result;
}

int close(int fd) {
  static auto next = real<int (*)(int)>("close");
  decide(Family::other);
  return next(fd);
}

int ftruncate(int fd, off_t length) {
  static auto next = real<int (*)(int, off_t)>("ftruncate");
  decide(Family::other);
  const int result = next(fd, length);
  if (result == 0 && records()) recorder::truncated("ftruncate", fd, length);
  return result;
}

int unlink(const char* path) {
  static auto next = real<int (*)(const char*)>("unlink");
  stallAt("unlink", -1, path);
  decide(Family::other);
  const auto before = entryIfRecording(AT_FDCWD, path);
  const int result = next(path);
  if (result == 0 && records()) recorder::unlinked("unlink", AT_FDCWD, path, before);
  return result;
}

int unlinkat(int directory, const char* path, int flags) {
  static auto next = real<int (*)(int, const char*, int)>("unlinkat");
  stallAt("unlink", -1, path);
  decide(Family::other);
  const auto before = entryIfRecording(directory, path);
  const int result = next(directory, path, flags);
  if (result == 0 && records()) recorder::unlinked("unlinkat", directory, path, before);
  return result;
}

}  // extern "C"
