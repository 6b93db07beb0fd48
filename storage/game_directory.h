// The game directory, opened once as a handle: every file the tools read, make, replace or
// remove there is reached relative to it, never through a link that another user made.
//
// Its text (the first line of info.dat, or --game) is put unchanged in front of every file
// name. It normally ends with a separator; without one, its last part is the start of every
// file name ("game/ord" names "game/ordnamelist.dat"), and the tools' own files follow the
// same rule ("game/ordbackups", "game/ord.ordwick-lock").
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "fatal_error.h"
#include "file_descriptor.h"
#include "safe_open.h"

namespace storage {

class GameDirectory {
 public:
  GameDirectory() : GameDirectory(std::string()) {}
  // Opens the directory; an error is kept and reported by the first file operation, on its
  // file, as a failed open of that file would have been.
  explicit GameDirectory(std::string text);
  // A directory already open, whose files are named by `text` and their names alone (a backup
  // generation's, read as a game directory of its own); `dataLinks` says whether a data file's
  // trusted link is followed there.
  GameDirectory(std::string text, base::FileDescriptor directory, Links dataLinks);

  const std::string& text() const { return text_; }
  // How messages name one of its files: the text and the name.
  std::string path(std::string_view name) const { return text_ + std::string(name); }
  // The name of that file's entry in the directory.
  std::string entry(std::string_view name) const { return prefix_ + std::string(name); }
  // The directory's handle, for the file `name`; throws the base::FatalError of opening it.
  int handle(std::string_view name, const std::string& where) const;
  bool opened() const { return directory_ != nullptr; }
  Links dataLinks() const { return dataLinks_; }

 private:
  std::string text_;
  std::string prefix_;
  std::shared_ptr<const base::FileDescriptor> directory_;
  int openError_ = 0;  // of the directory, when it could not be opened
  std::shared_ptr<const base::FatalError> refusal_;  // a link on the way that is not followed
  Links dataLinks_ = Links::followTrusted;
};

// The files one program keeps in the game directory: the only files its saves, journals,
// recoveries and backup generations may name.
struct ProgramFiles {
  std::string_view program;  // "ordedit", "ordmon": the owner of its journals
  std::span<const std::string_view> files;
  bool holds(std::string_view name) const {
    for (const std::string_view file : files)
      if (file == name) return true;
    return false;
  }
};

// The ways the tools reach a file of the game directory by its name.
// A file a save changes. A data file (namelist.dat, players.dat, monsters.N): trusted links
// followed, where the directory's dataLinks() allow. One of the tools' own that a save writes
// too (its name starts ".ordwick-", as the change history's): a link at its name is never
// followed.
FilePlace locateDataFile(const GameDirectory& game, std::string_view name,
                         const std::string& where);
base::FileDescriptor openDataFile(const GameDirectory& game, std::string_view name, int flags,
                                  const std::string& where, mode_t mode = 0666);
// The whole content of a data file; a missing one is an error.
std::string readDataFile(const GameDirectory& game, std::string_view name,
                         const std::string& where);
// A file the tools make (a backup, a journal, the lock): a link at its name is never followed.
FilePlace locateOwnFile(const GameDirectory& game, std::string_view name, const std::string& where);

}  // namespace storage
