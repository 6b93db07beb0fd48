#include "backup_generations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <vector>

#include "files.h"
#include "history.h"
#include "save_changes.h"

namespace storage {

namespace {

constexpr std::string_view unfinishedPrefix = ".new-";
constexpr std::string_view removedPrefix = ".old-";

// backups/ itself and the entries in it, reached through handles only.
struct Root {
  base::FileDescriptor directory;
  std::string shown;  // as messages name it, with a trailing separator
  std::string shownEntry(std::string_view name) const { return shown + std::string(name); }
  std::string shownFile(std::string_view generation, std::string_view file) const {
    std::string path = shownEntry(generation);
    path += '/';
    path += file;
    return path;
  }
};

[[noreturn]] void refuseEntryOfGenerations(const std::string& shown, mode_t mode,
                                           const std::string& where) {
  throw base::FatalError(
      shown + " is " + fileKind(mode) +
          ", not a directory of backup generations; it is not followed and left as "
          "it is: remove or rename it",
      base::locationOf(where, shown));
}

// Files of the tools are open to the group where the directory's group may write, the
// set-group-ID bit included, so that every operator can add and prune generations.
mode_t sharedDirectoryMode(int gameDirectory) {
  struct stat info {};
  if (fstat(gameDirectory, &info) != 0) return 0700;
  return info.st_mode & (S_ISGID | 0777);
}

// backups/, opened without following a link; made when `make` (and its name synced). None when
// it is not there.
std::optional<Root> openRoot(const GameDirectory& game, bool make, const std::string& where) {
  const int parent = game.handle(generationsDirectory, where);
  const std::string entry = game.entry(generationsDirectory);
  Root root{base::FileDescriptor(), game.path(generationsDirectory) + "/"};
  const std::string shown = game.path(generationsDirectory);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = openat(parent, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      root.directory = base::FileDescriptor(fd);
      return root;
    }
    if (errno != ENOENT) {
      const int error = errno;
      struct stat info {};
      if (fstatat(parent, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
        refuseEntryOfGenerations(shown, info.st_mode, where);
      base::throwFileError(error, shown, where);
    }
    if (!make) return std::nullopt;
    if (mkdirat(parent, entry.c_str(), 0700) != 0 && errno != EEXIST)
      base::throwFileError(errno, shown, where);
    const base::FileDescriptor made(
        openat(parent, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.valid() &&
        (fchmod(made.get(), sharedDirectoryMode(parent)) != 0 || fsync(made.get()) != 0))
      base::throwFileError(errno, shown, where);
    syncDirectory(parent, shown, where);
  }
  base::throwFileError(ENOENT, shown, where);
}

std::vector<std::string> entriesOf(int directory) {
  std::vector<std::string> names;
  const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return names;
  DIR* listing = fdopendir(listed);
  if (!listing) {
    close(listed);
    return names;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

std::optional<struct stat> entryStatus(int directory, const std::string& name) {
  struct stat info {};
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

// A directory in backups/, never through a link; a handle that reaches its entries (`access`
// O_PATH) or also lists them and changes its mode (O_RDONLY).
base::FileDescriptor openGenerationDirectory(const Root& root, const std::string& name,
                                             const std::string& where, int access = O_PATH) {
  const int fd =
      openat(root.directory.get(), name.c_str(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return base::FileDescriptor(fd);
  const int error = errno;
  if (const auto info = entryStatus(root.directory.get(), name); info && !S_ISDIR(info->st_mode))
    refuseEntryOfGenerations(root.shownEntry(name), info->st_mode, where);
  base::throwFileError(error, root.shownEntry(name), where);
}

// The program's files in a generation's directory: regular files only.
std::vector<GenerationFile> programFilesIn(int generation, const ProgramFiles& program) {
  std::vector<GenerationFile> files;
  for (const std::string_view file : program.files) {
    const auto info = entryStatus(generation, std::string(file));
    if (info && S_ISREG(info->st_mode))
      files.push_back({std::string(file), static_cast<std::uintmax_t>(info->st_size)});
  }
  return files;
}

// The generation's manifest, read without following a link or waiting on a FIFO, and at most
// one byte past the largest a manifest can be: anything else at its name is none.
std::optional<Manifest> manifestIn(int generation, const ProgramFiles& program) {
  const base::FileDescriptor file(openat(generation, manifestName(program).c_str(),
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > maxManifestSize)
    return std::nullopt;
  std::string bytes(maxManifestSize + 1, '\0');
  std::size_t held = 0;
  while (held < bytes.size()) {
    const ssize_t got = read(file.get(), bytes.data() + held, bytes.size() - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    held += static_cast<std::size_t>(got);
  }
  bytes.resize(held);
  return parseManifest(bytes, program);
}

// The files a generation was meant to keep that it does not hold as regular files.
std::vector<LackingFile> lackingIn(int generation, std::span<const std::string> meant) {
  std::vector<LackingFile> lacking;
  for (const std::string& file : meant) {
    const auto info = entryStatus(generation, file);
    if (!info || !S_ISREG(info->st_mode))
      lacking.push_back({file, info ? fileKind(info->st_mode) : std::string()});
  }
  return lacking;
}

// The program's generation in the directory `name`: none when it holds neither a file of the
// program nor its manifest.
std::optional<Generation> generationIn(const Root& root, const std::string& name,
                                       const ProgramFiles& program, const std::string& where) {
  const base::FileDescriptor directory = openGenerationDirectory(root, name, where);
  const std::optional<Manifest> manifest = manifestIn(directory.get(), program);
  Generation generation{name, programFilesIn(directory.get(), program)};
  if (generation.files.empty() && !manifest) return std::nullopt;
  const std::vector<std::string> meant =
      manifest ? manifest->files
               : std::vector<std::string>(program.files.begin(), program.files.end());
  generation.kind = manifest ? manifest->kind : GenerationKind::unknown;
  generation.lacking = lackingIn(directory.get(), meant);
  return generation;
}

std::vector<Generation> generationsIn(const Root& root, const ProgramFiles& program,
                                      const std::string& where) {
  std::vector<std::pair<std::pair<std::string, long>, Generation>> found;
  for (const std::string& name : entriesOf(root.directory.get()))
    if (const auto order = generationOrder(name))
      if (auto generation = generationIn(root, name, program, where))
        found.emplace_back(*order, std::move(*generation));
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Generation> generations;
  generations.reserve(found.size());
  for (auto& entry : found) generations.push_back(std::move(entry.second));
  return generations;
}

// The names in a generation that are the program's: its files and its manifest.
bool isOwnEntry(const std::string& entry, const ProgramFiles& program) {
  return program.holds(entry) || entry == manifestName(program);
}

// Removes the program's files and manifest from a generation's directory, and the directory
// when nothing else is left in it.
void emptyOfProgramFiles(const Root& root, const std::string& name, const ProgramFiles& program,
                         const std::string& where) {
  const base::FileDescriptor directory = openGenerationDirectory(root, name, where);
  for (const std::string& entry : entriesOf(directory.get()))
    if (isOwnEntry(entry, program)) unlinkat(directory.get(), entry.c_str(), 0);
  unlinkat(root.directory.get(), name.c_str(), AT_REMOVEDIR);
}

// A generation goes whole: renamed out of the generations' names first (and that synced), so
// that a power cut never leaves a generation that lacks some of its files. One that holds
// another program's files too loses only this program's.
void removeGeneration(const Root& root, const std::string& name, const ProgramFiles& program,
                      const std::string& where) {
  const base::FileDescriptor directory = openGenerationDirectory(root, name, where);
  const std::vector<std::string> entries = entriesOf(directory.get());
  const bool onlyOwnFiles = std::all_of(entries.begin(), entries.end(), [&](const auto& entry) {
    return isOwnEntry(entry, program);
  });
  const std::string removed = std::string(removedPrefix) + name;
  if (onlyOwnFiles && renameat2(root.directory.get(), name.c_str(), root.directory.get(),
                                removed.c_str(), RENAME_NOREPLACE) == 0) {
    syncDirectory(root.directory.get(), root.shownEntry(name), where);
    emptyOfProgramFiles(root, removed, program, where);
  } else {
    emptyOfProgramFiles(root, name, program, where);
  }
}

// What an interrupted start or removal left: unfinished and half-removed directories.
void removeLeftovers(const Root& root, const ProgramFiles& program, const std::string& where) {
  for (const std::string& name : entriesOf(root.directory.get()))
    if (name.starts_with(unfinishedPrefix) || name.starts_with(removedPrefix))
      emptyOfProgramFiles(root, name, program, where);
}

// Copies the data file into the unfinished generation, with its permission bits, synced with
// its metadata. No temporary file is needed there: the generation appears under its name only
// once every copy is whole and synced.
void copyIntoGeneration(const GameDirectory& game, std::string_view file, int generation,
                        const std::string& shownCopy, const std::string& where) {
  const base::FileDescriptor input = openDataFile(game, file, O_RDONLY, where);
  const base::FileDescriptor output(openat(generation, std::string(file).c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                           S_IRUSR | S_IWUSR));
  if (!output.valid()) base::throwFileError(errno, shownCopy, where);
  copyAll(input.get(), output.get(), game.path(file), shownCopy, where);
  struct stat info {};
  if (fstat(input.get(), &info) != 0) base::throwFileError(errno, game.path(file), where);
  if (fchmod(output.get(), info.st_mode & 0777) != 0) base::throwFileError(errno, shownCopy, where);
  if (fsync(output.get()) != 0) base::throwFileError(errno, shownCopy, where);
}

bool sameBytes(int first, int second) {
  constexpr std::size_t blockSize = std::size_t{256} * 1024;
  std::vector<char> blockA(blockSize);
  std::vector<char> blockB(blockSize);
  for (off_t offset = 0;;) {
    const ssize_t gotA = pread(first, blockA.data(), blockSize, offset);
    const ssize_t gotB = pread(second, blockB.data(), blockSize, offset);
    if (gotA < 0 || gotB < 0) return false;
    if (gotA != gotB || !std::equal(blockA.begin(), blockA.begin() + gotA, blockB.begin()))
      return false;
    if (gotA == 0) return true;
    offset += gotA;
  }
}

base::FileDescriptor openCopy(int generation, const std::string& file, const std::string& shown,
                              const std::string& where) {
  const int fd = openat(generation, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) base::throwFileError(errno, shown, where);
  base::FileDescriptor copy(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) base::throwFileError(errno, shown, where);
  if (!S_ISREG(info.st_mode)) refuseEntry(shown, fileKind(info.st_mode), where);
  return copy;
}

// A restore reads each copy whole before it writes anything: a file larger than any the game
// holds (a copy swapped for a huge or sparse one in a directory others can write) is refused
// before it is read.
constexpr off_t largestRestoredFile = off_t{4} << 30;

void refuseOversizedCopy(int copy, const std::string& shown, const std::string& where) {
  struct stat info {};
  if (fstat(copy, &info) != 0) base::throwFileError(errno, shown, where);
  if (info.st_size > largestRestoredFile)
    throw base::FatalError(shown + " holds " + std::to_string(info.st_size) +
                               " bytes, more than any file of the game (4 GiB); it was not read",
                           where);
}

// Whether the data file holds what the generation's copy holds.
bool sameAsCopy(const GameDirectory& game, const std::string& file, int generation,
                const std::string& shownCopy, const std::string& where) {
  const FilePlace place = locateDataFile(game, file, where);
  if (!place.status) return false;
  const base::FileDescriptor data = openAt(place, O_RDONLY, where);
  const base::FileDescriptor copy = openCopy(generation, file, shownCopy, where);
  struct stat dataInfo {};
  struct stat copyInfo {};
  if (fstat(data.get(), &dataInfo) != 0 || fstat(copy.get(), &copyInfo) != 0) return false;
  return dataInfo.st_size == copyInfo.st_size && sameBytes(data.get(), copy.get());
}

// The program's files that are in the game directory now.
std::vector<std::string> filesNow(const GameDirectory& game, const ProgramFiles& program,
                                  const std::string& where) {
  std::vector<std::string> present;
  for (const std::string_view file : program.files)
    if (locateDataFile(game, file, where).status) present.emplace_back(file);
  return present;
}

// The files now are those of the generation: the same files, each with the same bytes.
bool asInGeneration(const GameDirectory& game, const Root& root, const Generation& generation,
                    const std::vector<std::string>& present, const std::string& where) {
  if (present.size() != generation.files.size()) return false;
  const base::FileDescriptor directory = openGenerationDirectory(root, generation.name, where);
  for (std::size_t i = 0; i < present.size(); ++i)
    if (present[i] != generation.files[i].name ||
        !sameAsCopy(game, present[i], directory.get(), root.shownEntry(generation.name), where))
      return false;
  return true;
}

// Gives the finished generation its name: the date and time, numbered after the first of a
// second. The number comes after the highest of that second in backups/ (either program's), so
// that the new one is listed as the newest even where a prune freed an earlier name. The
// rename never replaces anything already there.
std::string nameFinished(const Root& root, const std::string& unfinished,
                         const std::string& where) {
  const std::string base = localDateTime();
  long highest = 0;
  for (const std::string& entry : entriesOf(root.directory.get()))
    if (const auto order = generationOrder(entry); order && order->first == base)
      highest = std::max(highest, order->second);
  for (long number = highest + 1;; ++number) {
    std::string name = number == 1 ? base : base + "." + std::to_string(number);
    if (number > 99999) base::throwFileError(EEXIST, root.shownEntry(name), where);
    if (renameat2(root.directory.get(), unfinished.c_str(), root.directory.get(), name.c_str(),
                  RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) base::throwFileError(errno, root.shownEntry(name), where);
  }
}

// Removes the program's generations that the rule does not keep.
void prune(const GameDirectory& game, const Root& root, const ProgramFiles& program,
           const KeptGenerations& kept, const std::string& where) {
  std::vector<std::string> names;
  for (Generation& generation : generationsIn(root, program, where))
    names.push_back(std::move(generation.name));
  const std::vector<bool> keeps = keptByRule(names, kept, localDateTime());
  bool removed = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (keeps[i]) continue;
    removeGeneration(root, names[i], program, where);
    removed = true;
  }
  // The removals last; with none, backups/ has nothing new to sync.
  if (removed) syncDirectory(root.directory.get(), game.path(generationsDirectory), where);
}

// The file a generation may take as a second name of a backup this run made of `file`: none
// where the game directory's sticky bit would keep another operator from replacing it.
std::optional<std::string_view> sharedBackupOf(const GameDirectory& game, std::string_view file,
                                               std::span<const BackupCopy> shared,
                                               const std::string& where) {
  struct stat directory {};
  if (fstat(game.handle(file, where), &directory) != 0 || (directory.st_mode & S_ISVTX))
    return std::nullopt;
  for (const BackupCopy& copy : shared)
    if (copy.data == file) return copy.backup;
  return std::nullopt;
}

// The file in the unfinished generation: a second name of the backup where it can be, a copy
// of the data file otherwise.
void putIntoGeneration(const GameDirectory& game, std::string_view file, int generation,
                       std::span<const BackupCopy> shared, const std::string& shownCopy,
                       const std::string& where) {
  if (const auto backup = sharedBackupOf(game, file, shared, where)) {
    const int directory = game.handle(*backup, where);
    if (linkat(directory, game.entry(*backup).c_str(), generation, std::string(file).c_str(), 0) ==
        0)
      return;
  }
  copyIntoGeneration(game, file, generation, shownCopy, where);
}

// The manifest of the run, synced: the generation's name must not appear before it lasts.
void writeManifest(int generation, const ProgramFiles& program, const Manifest& manifest,
                   const std::string& shown, const std::string& where) {
  const base::FileDescriptor file(openat(generation, manifestName(program).c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         S_IRUSR | S_IWUSR));
  if (!file.valid()) base::throwFileError(errno, shown, where);
  writeAll(file.get(), manifestBytes(program, manifest), shown, where);
  if (fchmod(file.get(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) != 0 || fsync(file.get()) != 0)
    base::throwFileError(errno, shown, where);
}

// A new generation of the files the manifest names, whole under its name, or none at all.
std::string copyGeneration(const GameDirectory& game, const Root& root, const ProgramFiles& program,
                           const Manifest& manifest, std::span<const BackupCopy> shared,
                           const std::string& where) {
  const int gameDirectory = game.handle(generationsDirectory, where);
  std::string unfinished;
  for (int attempt = 0;; ++attempt) {
    unfinished = std::string(unfinishedPrefix) + randomNameSuffix();
    if (mkdirat(root.directory.get(), unfinished.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 100)
      base::throwFileError(errno, root.shownEntry(unfinished), where);
  }
  std::string name;
  try {
    const base::FileDescriptor directory =
        openGenerationDirectory(root, unfinished, where, O_RDONLY);
    fchmod(directory.get(), sharedDirectoryMode(gameDirectory));
    for (const std::string& file : manifest.files)
      putIntoGeneration(game, file, directory.get(), shared, root.shownFile(unfinished, file),
                        where);
    writeManifest(directory.get(), program, manifest,
                  root.shownFile(unfinished, manifestName(program)), where);
    // Its entries last before its name does.
    syncDirectory(directory.get(), root.shownEntry(unfinished), where);
    name = nameFinished(root, unfinished, where);
    syncDirectory(root.directory.get(), root.shownEntry(name), where);
    return name;
  } catch (...) {
    try {
      if (name.empty())
        emptyOfProgramFiles(root, unfinished, program, where);
      else
        removeGeneration(root, name, program, where);
    } catch (const base::FatalError&) {
      // left for the next run's clean-up
    }
    throw;
  }
}

// Whether the open file holds exactly `bytes`.
bool holdsBytes(int file, std::string_view bytes) {
  constexpr std::size_t blockSize = std::size_t{256} * 1024;
  std::vector<char> block(blockSize);
  for (std::size_t offset = 0;;) {
    const ssize_t got = pread(file, block.data(), blockSize, static_cast<off_t>(offset));
    if (got < 0) return false;
    const auto held = static_cast<std::size_t>(got);
    if (held > bytes.size() - offset ||
        !std::equal(block.begin(), block.begin() + got,
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset)))
      return false;
    if (held == 0) return offset == bytes.size();
    offset += held;
  }
}

}  // namespace

std::vector<Generation> listGenerations(const GameDirectory& game, const ProgramFiles& program) {
  constexpr const char* where = "listGenerations";
  const auto root = openRoot(game, false, where);
  if (!root) return {};
  return generationsIn(*root, program, where);
}

GenerationBeforeSave::GenerationBeforeSave(const GameLock& lock, GenerationKind kind,
                                           std::span<const BackupCopy> shared)
    : lock_(&lock) {
  constexpr const char* where = "makeGeneration";
  const GameDirectory& game = lock.game();
  const ProgramFiles& program = lock.program();
  const Root root = *openRoot(game, true, where);
  removeLeftovers(root, program, where);
  const Manifest manifest{kind, filesNow(game, program, where)};
  const std::vector<Generation> generations = generationsIn(root, program, where);
  if (!generations.empty() &&
      asInGeneration(game, root, generations.back(), manifest.files, where)) {
    name_ = generations.back().name;
  } else if (!manifest.files.empty()) {
    name_ = copyGeneration(game, root, program, manifest, shared, where);
    made_ = true;
  }
}

GenerationBeforeSave::GenerationBeforeSave(GenerationBeforeSave&& other) noexcept
    : lock_(other.lock_), name_(std::move(other.name_)), made_(other.made_) {
  other.made_ = false;
}

GenerationBeforeSave& GenerationBeforeSave::operator=(GenerationBeforeSave&& other) noexcept {
  if (this != &other) {
    drop();
    lock_ = other.lock_;
    name_ = std::move(other.name_);
    made_ = other.made_;
    other.made_ = false;
  }
  return *this;
}

GenerationBeforeSave::~GenerationBeforeSave() {
  drop();
}

void GenerationBeforeSave::drop() noexcept {
  if (!made_) return;
  made_ = false;
  constexpr const char* where = "dropGeneration";
  try {
    if (const auto root = openRoot(lock_->game(), false, where)) {
      removeGeneration(*root, name_, lock_->program(), where);
      syncDirectory(root->directory.get(), lock_->game().path(generationsDirectory), where);
    }
  } catch (...) {
    // left: a later prune counts it as any other
  }
  name_.clear();
}

std::optional<base::FatalError> GenerationBeforeSave::keep(const KeptGenerations& kept) {
  made_ = false;
  if (!lock_) return std::nullopt;
  constexpr const char* where = "pruneGenerations";
  try {
    if (const auto root = openRoot(lock_->game(), false, where))
      prune(lock_->game(), *root, lock_->program(), kept, where);
  } catch (const base::FatalError& error) {
    return error;
  }
  return std::nullopt;
}

Generation makeGeneration(const GameLock& lock, GenerationKind kind, const KeptGenerations& kept,
                          std::span<const BackupCopy> shared) {
  GenerationBeforeSave generation(lock, kind, shared);
  if (auto failure = generation.keep(kept)) throw *failure;
  for (Generation& listed : listGenerations(lock.game(), lock.program()))
    if (listed.name == generation.name()) return listed;
  return Generation{};
}

const Generation& chooseGeneration(const GameDirectory& game,
                                   const std::vector<Generation>& generations,
                                   const std::string& when) {
  const std::string where = "in " + game.path(generationsDirectory);
  if (generations.empty()) throw base::FatalError("No backup generations", where);
  if (when.empty()) return generations.back();
  std::vector<const Generation*> matches;
  for (const Generation& generation : generations) {
    if (generation.name == when) return generation;
    if (generation.name.starts_with(when)) matches.push_back(&generation);
  }
  if (matches.empty()) throw base::FatalError("No backup generation " + when, where);
  if (matches.size() > 1)
    throw base::FatalError(std::to_string(matches.size()) + " backup generations start with " +
                               when + " (from " + matches.front()->name + " to " +
                               matches.back()->name + ")",
                           where);
  return *matches.front();
}

GameDirectory generationDirectory(const GameDirectory& game, const Generation& generation) {
  constexpr const char* where = "readGeneration";
  const auto root = openRoot(game, false, where);
  if (!root) base::throwFileError(ENOENT, game.path(generationsDirectory), where);
  return GameDirectory(root->shownEntry(generation.name) + "/",
                       openGenerationDirectory(*root, generation.name, where, O_RDONLY),
                       Links::never);
}

std::vector<RestoreStep> planRestore(const GameDirectory& game, const Generation& generation) {
  constexpr const char* where = "planRestore";
  const Root root = *openRoot(game, false, where);
  const base::FileDescriptor directory = openGenerationDirectory(root, generation.name, where);
  std::vector<RestoreStep> steps;
  for (const GenerationFile& file : generation.files) {
    const std::string shown = root.shownFile(generation.name, file.name);
    const base::FileDescriptor copy = openCopy(directory.get(), file.name, shown, where);
    refuseOversizedCopy(copy.get(), shown, where);
    std::string bytes = readAll(copy.get(), shown, where);
    RestoreStep step{file.name, RestoreChange::created, std::nullopt, bytes.size(),
                     std::move(bytes)};
    const FilePlace place = locateDataFile(game, file.name, where);
    if (place.status) {
      step.sizeNow = static_cast<std::uintmax_t>(place.status->st_size);
      const base::FileDescriptor data = openAt(place, O_RDONLY, where);
      step.change =
          holdsBytes(data.get(), step.bytes) ? RestoreChange::unchanged : RestoreChange::replaced;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

RestoreOutcome restoreGeneration(const GameLock& lock, std::vector<RestoreStep> changes,
                                 const KeptGenerations& kept, const HistoryRun& run,
                                 EntriesOfChanges entriesOf) {
  constexpr const char* where = "restoreGeneration";
  const GameDirectory& game = lock.game();
  GenerationBeforeSave before(lock, GenerationKind::beforeRestore);
  std::vector<FileChange> fileChanges;
  fileChanges.reserve(changes.size() + 1);
  for (RestoreStep& step : changes)
    fileChanges.push_back(wholeFileChange(game, step.name, std::move(step.bytes), where));
  if (entriesOf) addHistory(game, entriesOf(run, fileChanges), fileChanges, where);
  saveChanges(lock, fileChanges, where);
  // The generation put back may go now like any other: its bytes are the files'.
  RestoreOutcome outcome{before.name(), before.keep(kept)};
  return outcome;
}

}  // namespace storage
