// Whole-program sessions in-process: a temporary game directory, a script of keys, and the
// files and screen afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scripted_terminal.h"

namespace test_support {

// A fresh temporary directory holding info.dat that names game/ beside it; the current
// directory is moved there for the life of the object. Given a file-name start, info.dat names
// game/ and that start ("game/ord"), and every file of the game begins with it.
class GameDirectory {
 public:
  GameDirectory() : GameDirectory(std::string()) {}
  explicit GameDirectory(std::string fileStart);
  ~GameDirectory();
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path game() const { return root_ / "game"; }
  // The text put in front of every data file name (the game directory, then the file-name
  // start; ends with a separator when there is none).
  std::string prefix() const { return (root_ / "game").string() + "/" + fileStart_; }
  // The path of the game's file `name`, its file-name start put in front.
  std::filesystem::path file(const std::string& name) const { return game() / (fileStart_ + name); }

  void write(const std::string& name, const std::string& bytes) const;  // in game/
  std::string read(const std::string& name) const;                      // in game/
  bool exists(const std::string& name) const;

 private:
  std::string fileStart_;
  std::filesystem::path root_;
  std::filesystem::path previous_;
};

// A clean game of both programs: Gandalf on the name list and in players.dat, one monster a
// level; info.dat names game/ relative to the working directory, the directory's root.
struct CleanGame : GameDirectory {
  CleanGame();
};

struct SessionResult {
  int status = -1;
  bool scriptExhausted = false;  // the program waited for a key after the last one
  std::string screen;            // the screen model's text at the end
};

// Runs `program` on a fresh console with `keys` as the script, and `changes` made to the
// files between the keys.
SessionResult runSession(int (*program)(), std::vector<std::string> keys,
                         std::vector<ChangeBetweenKeys> changes = {});

// Row `number` of the console's screen, without its trailing spaces.
std::string row(int number);
std::string withoutTrailingSpaces(std::string text);

// The keys for a typed line ending with Enter.
std::vector<std::string> line(std::string_view text);
// A copy of the built program `built` that every user may run: the build directory may be one
// that only its owner can enter (a fresh clone in a private temporary directory), and tests run
// programs as other users too. Made once per process, removed when it ends.
std::string runnableCopy(const std::string& built);

// The name of a backup generation made at noon, local time, `days` days before today.
std::string generationNameOfDaysAgo(int days);

}  // namespace test_support

// Joins key lists: line("3") + line("q"). Global, so that tests find it without a using.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);
