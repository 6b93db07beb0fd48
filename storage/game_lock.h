// The lock among the tools. Every save, restore and recovery holds it from planning its change
// to its last sync, and plans under it, so that two tools saving at once both keep their
// changes. (The game takes no lock; the record merge and the late lines are for it.) It is an
// open-file-description lock on ".ordwick-lock" in the game directory, a file made as every
// file of the tools there, open to the directory's group where the group may write.
//
// And the marks of open screens: an editor's screen marks the game directory while it is
// open (program, user, process), so that a second one can say who else has it open and a
// restore can refuse to change files under it.
#pragma once

#include <string>
#include <vector>

#include "file_descriptor.h"
#include "game_directory.h"

namespace storage {

// What the lock is taken for.
enum class LockFor {
  saving,    // exclusive, or a base::FatalError
  reading,   // a user who may not write the lock file takes a shared lock instead, enough to
             // read files that no save is changing but not to recover one; where no lock
             // file can be made, none
  starting,  // as reading, and none where the game directory cannot be opened at all: each
             // step of the start then reports its own failure
};

class GameLock {
 public:
  // Waits for another tool's lock (a few seconds at most, then throws base::FatalError naming the
  // lock file).
  GameLock(const GameDirectory& game, const ProgramFiles& program,
           LockFor purpose = LockFor::saving);

  const GameDirectory& game() const { return *game_; }
  const ProgramFiles& program() const { return *program_; }
  bool exclusive() const { return exclusive_; }
  bool held() const { return file_.valid(); }

 private:
  const GameDirectory* game_;
  const ProgramFiles* program_;
  base::FileDescriptor file_;
  bool exclusive_ = true;
};

// Another run's screen that is open on the game directory now.
struct OpenScreen {
  std::string program;
  std::string user;
  long process = 0;
};

// This run's mark, removed when it goes. A mark that cannot be made is no error: the screen
// runs without one.
class OpenScreenMark {
 public:
  OpenScreenMark(const GameDirectory& game, const ProgramFiles& program);
  ~OpenScreenMark();
  OpenScreenMark(const OpenScreenMark&) = delete;
  OpenScreenMark& operator=(const OpenScreenMark&) = delete;

 private:
  const GameDirectory* game_;
  std::string name_;
  base::FileDescriptor file_;
};

// The screens open on the game directory, besides this run's own; marks that a run left when
// it was killed are removed on the way.
std::vector<OpenScreen> otherOpenScreens(const GameDirectory& game);
// "ordedit of alice (process 4711)"
std::string describe(const OpenScreen& screen);

}  // namespace storage
