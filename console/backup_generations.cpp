/*
 * Keeps dated copies of a game's files, each set a directory of its own, and puts a set back.
 * makeGeneration fills a directory with a temporary name, renames it when the copies are synced
 * and only then removes the oldest beyond the limit. listGenerations reads names and sizes afresh
 * from the disk, oldest first, and choosing and pruning both rely on that order. A restore is
 * planned by comparing contents, then keeps the present files as a new generation before it
 * writes. The game directory is put in front of names without a separator, so it must be empty or
 * end in a slash.
 */
#include "backup_generations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "console.h"
#include "files.h"
#include "save_changes.h"

namespace console {

namespace {

// A 0 stands for any digit, other characters for themselves. It must keep the layout that
// localDateTime writes, or new generations would not be listed.
constexpr std::string_view dateTimePattern = "0000-00-00T00-00-00";
// The leading dot fails the pattern above, so a directory still being filled is never listed as a
// generation.
constexpr std::string_view unfinishedPrefix = ".new-";

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    // The cast is needed because isdigit is undefined for the negative values that a plain char
    // may hold.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// The name's place among generations: its date and time, and the number after them (1 for
// none). Nothing for a name that is not a generation's.
std::optional<std::pair<std::string, long>> generationOrder(std::string_view name) {
  // Checked first, because the loop indexes the name by the pattern's length.
  if (name.size() < dateTimePattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < dateTimePattern.size(); ++i) {
    const bool digitWanted = dateTimePattern[i] == '0';
    const bool isDigit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    if (digitWanted != isDigit || (!digitWanted && name[i] != dateTimePattern[i]))
      return std::nullopt;
  }
  const std::string_view rest = name.substr(dateTimePattern.size());
  // Counting as 1 places the unnumbered name before ".2", the next one given in the same second.
  if (rest.empty()) return std::pair{std::string(name), 1L};
  // Six characters are the dot and five digits at most, which a long always holds, so stol cannot
  // overflow. A lone dot is refused because allDigits wants at least one digit.
  if (rest.front() != '.' || !allDigits(rest.substr(1)) || rest.size() > 6) return std::nullopt;
  return std::pair{std::string(name.substr(0, dateTimePattern.size())),
                   std::stol(std::string(rest.substr(1)))};
}

// The entry `name` of `directory`.
std::string pathIn(std::string path, std::string_view name) {
  path += '/';
  path += name;
  return path;
}

std::string rootOf(const std::string& gameDirectory) {
  return gameDirectory + std::string(generationsDirectory);
}

// Nothing is returned for any failure, not just for a missing file; errno still tells which, and
// makeGeneration reads it.
std::optional<struct stat> statusOf(const std::string& path, bool followLink) {
  struct stat info {};
  if ((followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0)
    return std::nullopt;
  return info;
}

// A directory that is missing or cannot be opened gives no names. The list includes "." and "..",
// which callers must pass over by pattern, prefix or file type. It is complete before it is used,
// so callers may delete entries as they go.
std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (!listing) return names;
  while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
  closedir(listing);
  return names;
}

// Puts the rename of a new generation on disk as far as possible; a failure is passed over, since
// the copies themselves are already synced.
void syncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Removes the files of a generation (a link is removed, never followed) and then the directory;
// anything else in it keeps the directory there.
void removeGenerationDirectory(const std::string& directory) {
  for (const std::string& name : entriesOf(directory)) {
    const std::string path = pathIn(directory, name);
    const auto info = statusOf(path, false);
    if (info && (S_ISREG(info->st_mode) || S_ISLNK(info->st_mode))) unlink(path.c_str());
  }
  rmdir(directory.c_str());
}

// Copies `source` into a new file of the unfinished generation. No temporary file is needed
// there: the generation appears under its name only once every copy is whole and synced.
void copyIntoGeneration(const std::string& source, const std::string& copy) {
  const int input = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) throwFileError(errno, source, "makeGeneration");
  const int output =
      open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (output < 0) {
    // Saved because close may change errno; `fail` below gets the same protection by taking the
    // error as a value.
    const int error = errno;
    close(input);
    throwFileError(error, copy, "makeGeneration");
  }
  const auto fail = [&](int error, const std::string& path) {
    close(input);
    close(output);
    throwFileError(error, path, "makeGeneration");
  };
  std::vector<char> block(std::size_t{256} * 1024);
  for (;;) {
    const ssize_t got = read(input, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(errno, source);
    if (got == 0) break;
    // write may take less than it is given: of 100 bytes read, 60 may go first and the other 40 on
    // the next turn.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(output, block.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) fail(errno, copy);
      done += put;
    }
  }
  struct stat info {};
  // The copy is created for its owner alone and takes the source's permissions only once it is
  // filled. The mask drops the set-ID bits, and fchmod is not narrowed by the umask.
  if (fstat(input, &info) == 0) fchmod(output, info.st_mode & 0777);
  if (fdatasync(output) != 0) fail(errno, copy);
  close(input);
  // The result of this close is checked because some file systems report a failed write only here.
  if (close(output) != 0) throwFileError(errno, copy, "makeGeneration");
}

std::string localDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
  return text;
}

// Gives the finished generation its name: the date and time, numbered after the first of a
// second. The rename never replaces anything already there.
std::string nameFinished(const std::string& root, const std::string& unfinished) {
  // Taken once, so that the numbers count up within one second: if 2026-12-25T14-02-11 exists, the
  // next name tried is 2026-12-25T14-02-11.2.
  const std::string base = localDateTime();
  for (int number = 1;; ++number) {
    std::string name = number == 1 ? base : base + "." + std::to_string(number);
    if (renameat2(AT_FDCWD, unfinished.c_str(), AT_FDCWD, pathIn(root, name).c_str(),
                  RENAME_NOREPLACE) == 0)
      return name;
    // Only a name already taken leads to the next number; any other error would repeat without
    // end.
    if (errno != EEXIST) throwFileError(errno, pathIn(root, name), "makeGeneration");
  }
}

// The directory for the new generation's copies, beside the finished ones; one left by an
// interrupted start is removed first.
std::string makeUnfinished(const std::string& gameDirectory, const std::string& root) {
  // As open to others as the game directory is, its set-group-ID bit included, so that every
  // operator of a directory shared through a group can add, read and remove generations.
  const auto game = statusOf(gameDirectory.empty() ? "." : gameDirectory, true);
  const mode_t shared = game ? game->st_mode & (S_ISGID | 0777) : 0;
  // mkdir's mode is cut by the umask, hence the chmod after it. A directory that was already there
  // keeps its mode.
  if (mkdir(root.c_str(), 0777) == 0) {
    if (game) chmod(root.c_str(), shared);
  } else if (errno != EEXIST) {
    throwFileError(errno, root, "makeGeneration");
  }
  // Every directory with the prefix goes, whoever made it, so two runs on the same game must not
  // overlap.
  for (const std::string& name : entriesOf(root))
    if (name.starts_with(unfinishedPrefix)) removeGenerationDirectory(pathIn(root, name));
  // mkdtemp needs the six X at the end and writes the real name over them; it opens the directory
  // to its owner alone, so the mode is widened afterwards.
  std::string unfinished = pathIn(root, unfinishedPrefix) + "XXXXXX";
  if (!mkdtemp(unfinished.data())) throwFileError(errno, root, "makeGeneration");
  if (game) chmod(unfinished.c_str(), shared);
  return unfinished;
}

void removeBeyond(const std::string& gameDirectory, std::span<const std::string_view> files,
                  int keep, const std::vector<std::string>& spared) {
  const std::vector<Generation> generations = listGenerations(gameDirectory, files);
  // Signed, so that fewer generations than `keep` give a negative surplus and nothing is removed.
  auto surplus = static_cast<long>(generations.size()) - keep;
  for (const Generation& generation : generations) {
    if (surplus <= 0) break;
    // A spared generation is passed over but still counts: of five with keep 2, the oldest and
    // newest spared, the three between them go.
    if (std::find(spared.begin(), spared.end(), generation.name) != spared.end()) continue;
    removeGenerationDirectory(pathIn(rootOf(gameDirectory), generation.name));
    --surplus;
  }
}

bool sameContent(const std::string& first, const std::string& second) {
  const int a = open(first.c_str(), O_RDONLY | O_CLOEXEC);
  if (a < 0) throwFileError(errno, first, "planRestore");
  const int b = open(second.c_str(), O_RDONLY | O_CLOEXEC);
  if (b < 0) {
    const int error = errno;
    close(a);
    throwFileError(error, second, "planRestore");
  }
  constexpr std::size_t blockSize = std::size_t{256} * 1024;
  std::vector<char> blockA(blockSize);
  std::vector<char> blockB(blockSize);
  bool same = true;
  for (off_t offset = 0; same;) {
    const ssize_t gotA = pread(a, blockA.data(), blockSize, offset);
    const ssize_t gotB = pread(b, blockB.data(), blockSize, offset);
    if (gotA < 0 || gotB < 0) {
      const int error = errno;
      close(a);
      close(b);
      throwFileError(error, gotA < 0 ? first : second, "planRestore");
    }
    // Compared before the test for the end, so that a first file which ends while the second goes
    // on is found different.
    same = gotA == gotB && std::equal(blockA.begin(), blockA.begin() + gotA, blockB.begin());
    if (gotA == 0) break;
    offset += gotA;
  }
  close(a);
  close(b);
  return same;
}

}  // namespace

std::vector<Generation> listGenerations(const std::string& gameDirectory,
                                        std::span<const std::string_view> files) {
  // A root that does not exist yet gives an empty list, not an error.
  const std::string root = rootOf(gameDirectory);
  std::vector<std::pair<std::pair<std::string, long>, Generation>> found;
  for (const std::string& name : entriesOf(root)) {
    const auto order = generationOrder(name);
    // Links are not followed here or below, so only real directories and regular files count.
    // Files in a generation that `files` does not name are left out.
    const auto info = statusOf(pathIn(root, name), false);
    if (!order || !info || !S_ISDIR(info->st_mode)) continue;
    Generation generation{name, {}};
    for (const std::string_view file : files) {
      const auto copy = statusOf(pathIn(pathIn(root, name), file), false);
      if (copy && S_ISREG(copy->st_mode))
        generation.files.push_back({std::string(file), static_cast<std::uintmax_t>(copy->st_size)});
    }
    found.emplace_back(*order, std::move(generation));
  }
  // Only the keys are compared, and the number as a number, so ".10" comes after ".9".
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Generation> generations;
  generations.reserve(found.size());
  for (auto& entry : found) generations.push_back(std::move(entry.second));
  return generations;
}

Generation makeGeneration(const std::string& gameDirectory, std::span<const std::string_view> files,
                          int keep, const std::string& spared) {
  const std::string root = rootOf(gameDirectory);
  const std::string unfinished = makeUnfinished(gameDirectory, root);
  Generation generation;
  try {
    for (const std::string_view file : files) {
      const std::string data = gameDirectory + std::string(file);
      // A file the game does not have is skipped; after any other failure the copy is tried, so
      // that its open reports the error.
      if (!statusOf(data, true) && errno == ENOENT) continue;
      copyIntoGeneration(data, pathIn(unfinished, file));
    }
    generation.name = nameFinished(root, unfinished);
  } catch (...) {
    // The rename is the last step that can throw in the block, so the directory still has its
    // temporary name here.
    removeGenerationDirectory(unfinished);
    throw;
  }
  // Synced before old generations are removed, so that the new name is on its way to disk first.
  syncDirectory(root);
  // The new generation is spared as well, so even a limit of 0 does not remove it.
  removeBeyond(gameDirectory, files, keep, {spared, generation.name});
  // Listed again to return the files with their sizes; if it is not found, the result has only its
  // name.
  for (const Generation& listed : listGenerations(gameDirectory, files))
    if (listed.name == generation.name) return listed;
  return generation;
}

void keepStartGeneration(const std::string& gameDirectory,
                         std::span<const std::string_view> files) {
  try {
    // The limit is the one runFromCommandLine stored, or the default when none was given. A
    // FatalError is only printed, so a failed backup does not keep the program from starting.
    makeGeneration(gameDirectory, files, state().keptGenerations.value_or(defaultKeptGenerations));
  } catch (const FatalError& error) {
    // Ends a line already begun, so that the message starts at the left edge.
    if (cursorColumn() != 1) printText("", endLine);
    printText("Cannot keep a backup generation in " + rootOf(gameDirectory) + ": " + error.what(),
              endLine);
  }
}

const Generation& chooseGeneration(const std::string& gameDirectory,
                                   const std::vector<Generation>& generations,
                                   const std::string& when) {
  const std::string where = "in " + rootOf(gameDirectory);
  if (generations.empty()) throw FatalError("No backup generations", where);
  // The newest, as the list is oldest first. The result refers into `generations`, which must
  // outlive it.
  if (when.empty()) return generations.back();
  std::vector<const Generation*> matches;
  for (const Generation& generation : generations) {
    // A full name wins at once, though it may also begin others: 2026-12-25T14-02-11 is not
    // ambiguous beside 2026-12-25T14-02-11.2.
    if (generation.name == when) return generation;
    if (generation.name.starts_with(when)) matches.push_back(&generation);
  }
  if (matches.empty()) throw FatalError("No backup generation " + when, where);
  if (matches.size() > 1)
    throw FatalError(std::to_string(matches.size()) + " backup generations start with " + when +
                         " (from " + matches.front()->name + " to " + matches.back()->name + ")",
                     where);
  return *matches.front();
}

std::vector<RestoreStep> planRestore(const std::string& gameDirectory,
                                     const Generation& generation) {
  // Only files the generation holds get a step, so a restore leaves any other file of the game as
  // it is.
  std::vector<RestoreStep> steps;
  for (const GenerationFile& file : generation.files) {
    // Starts as a replacement; the tests below turn it into unchanged or created.
    RestoreStep step{file.name, RestoreChange::replaced, std::nullopt, file.size};
    const std::string data = gameDirectory + file.name;
    if (const auto now = statusOf(data, true)) {
      step.sizeNow = static_cast<std::uintmax_t>(now->st_size);
      if (sameContent(data, pathIn(pathIn(rootOf(gameDirectory), generation.name), file.name)))
        step.change = RestoreChange::unchanged;
    } else {
      step.change = RestoreChange::created;
    }
    steps.push_back(step);
  }
  return steps;
}

Generation restoreGeneration(const std::string& gameDirectory,
                             std::span<const std::string_view> files, const Generation& generation,
                             std::span<const RestoreStep> changes, int keep) {
  // Comes first, so that the present files are kept before any is overwritten. The source is
  // spared, or making room for the new generation could delete it: with keep 1 it would be the
  // surplus one.
  Generation before = makeGeneration(gameDirectory, files, keep, generation.name);
  const std::string source = pathIn(rootOf(gameDirectory), generation.name);
  // Each copy is read whole before anything is written, so an unreadable one stops the restore
  // with the game's files untouched; the changes then go to saveChanges in one call.
  std::vector<FileChange> fileChanges;
  for (const RestoreStep& step : changes)
    fileChanges.push_back(wholeFileChange(
        gameDirectory + step.name, readWholeFile(pathIn(source, step.name), "restoreGeneration"),
        "restoreGeneration"));
  saveChanges(gameDirectory, fileChanges, "restoreGeneration");
  return before;
}

}  // namespace console
