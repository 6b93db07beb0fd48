/*
 * Builds throwaway game directories and runs a whole program against them in this process. A test
 * constructs a directory object, which also becomes the working directory, hands runSession a
 * program's entry function and its keys, then reads the files back through the object and the
 * screen through the console model. Working directory, key script and console are shared by the
 * whole process, so each run replaces the script and screen of the one before.
 */
#include "session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "console.h"
#include "player_records.h"
#include "scripted_terminal.h"

namespace fs = std::filesystem;

namespace test_support {

GameDirectory::GameDirectory(std::string fileStart)
    : fileStart_(std::move(fileStart)), previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "ordtest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directory(game());
  // Needs root_ set, because prefix() is built from it. The temporary stream closes at the end of
  // the statement, so the file is complete from here on.
  std::ofstream(root_ / "info.dat", std::ios::binary) << prefix() << "\r\n";
  fs::current_path(root_);
}

CleanGame::CleanGame() {
  std::ofstream(root() / "info.dat", std::ios::binary | std::ios::trunc) << "game/\r\n";
  write("namelist.dat", "Sysop One ~Gandalf\r\n");
  PlayerFields gandalf;
  gandalf.alias = "Gandalf";
  write("players.dat", playerRecordBytes(gandalf));
  for (int level = 1; level <= 12; ++level)
    write("monsters." + std::to_string(level), " 1 \r\nGoblin\r\n");
}

GameDirectory::~GameDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  // A test may have taken rights away from game/; without the owner's rights back, remove_all
  // could not empty it.
  fs::permissions(game(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

void GameDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string GameDirectory::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool GameDirectory::exists(const std::string& name) const {
  return fs::exists(file(name));
}

SessionResult runSession(int (*program)(), std::vector<std::string> keys,
                         std::vector<ChangeBetweenKeys> changes) {
  console::resetConsole();
  setScript(std::move(keys), std::move(changes));
  SessionResult result;
  try {
    result.status = program();
  } catch (const ScriptExhausted&) {
    // The throw skips the assignment, so status stays -1.
    result.scriptExhausted = true;
  }
  result.screen = console::screenText(console::screen());
  return result;
}

std::string withoutTrailingSpaces(std::string text) {
  // For text that is empty or all spaces the search gives npos, and npos + 1 wraps to 0, which
  // erases everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string row(int number) {
  return withoutTrailingSpaces(console::rowText(console::screen(), number));
}

std::vector<std::string> line(std::string_view text) {
  auto keys = typed(text);
  keys.emplace_back("\r");
  return keys;
}

std::string generationNameOfDaysAgo(int days) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The day may drop below 1; mktime carries it into the month before, so 3 March less 5 days is
  // 26 or 27 February.
  local.tm_mday -= days;
  local.tm_hour = 12;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Lets mktime work out daylight saving for that date, so noon stays noon across a clock change.
  local.tm_isdst = -1;
  const std::time_t then = std::mktime(&local);
  localtime_r(&then, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
  return text;
}

std::string runnableCopy(const std::string& built) {
  namespace fs = std::filesystem;
  static const fs::path directory = [] {
    std::string made = (fs::temp_directory_path() / "ordprograms-XXXXXX").string();
    if (!mkdtemp(made.data()) || chmod(made.c_str(), 0755) != 0)
      throw std::runtime_error("cannot make a directory for the programs");
    // atexit takes a plain function, which cannot capture, hence the static. Being constructed
    // before the handler is registered, it is destroyed only after the handler has run.
    static const std::string removed = made;
    std::atexit([] { fs::remove_all(removed); });
    return fs::path(made);
  }();
  const fs::path copy = directory / fs::path(built).filename();
  if (!fs::exists(copy)) {
    fs::copy_file(built, copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  return copy.string();
}

}  // namespace test_support

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
