#include "write_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "files.h"

namespace storage {

namespace {

bool isMemberOf(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Whether a new file of this user can be given the owner and group of `info`.
bool mayGiveOwnership(const struct stat& info) {
  return geteuid() == 0 || (info.st_uid == geteuid() && isMemberOf(info.st_gid));
}

// An access ACL lives in an extended attribute that a new file would not get. The file is
// named through the directory's handle, so that no link on the way is followed.
bool hasAccessAcl(const FilePlace& place) {
  const std::string path =
      "/proc/self/fd/" + std::to_string(place.directory.get()) + "/" + place.name;
  return lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

bool mayCreateIn(const FilePlace& place) {
  return faccessat(place.directory.get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// In a directory with the sticky bit only the file's or the directory's owner (or root) may
// rename over a file or remove it.
bool mayReplaceIn(const FilePlace& place, const struct stat& file) {
  struct stat info {};
  if (fstat(place.directory.get(), &info) != 0) return false;
  if (!(info.st_mode & S_ISVTX)) return true;
  return geteuid() == 0 || file.st_uid == geteuid() || info.st_uid == geteuid();
}

mode_t permissionsForNewFile(std::optional<mode_t> wanted) {
  if (wanted) return *wanted & 0777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

WritePlan newFilePlan(FilePlace place, std::optional<mode_t> permissions,
                      const std::string& where) {
  if (!mayCreateIn(place)) base::throwFileError(errno, place.shown, where);
  WritePlan plan;
  plan.place = std::move(place);
  plan.permissions = permissionsForNewFile(permissions);
  return plan;
}

// Write-protected: no write bit for anyone (root could write it, but the operator who took
// the bits away meant it), or not writable by this user.
void refuseWriteProtected(const FilePlace& place, const struct stat& info,
                          const std::string& where) {
  if ((info.st_mode & 0222) == 0) base::throwFileError(EACCES, place.shown, where);
  if (faccessat(place.directory.get(), place.name.c_str(), W_OK,
                AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
    base::throwFileError(errno, place.shown, where);
}

}  // namespace

FileIdentity identityAt(const FilePlace& place) {
  struct stat info {};
  if (fstatat(place.directory.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return {};
  return {info.st_dev, info.st_ino};
}

WritePlan planWrite(FilePlace place, FileRole role, const std::string& where,
                    std::optional<mode_t> newPermissions) {
  if (!place.status) return newFilePlan(std::move(place), newPermissions, where);
  const struct stat info = *place.status;
  if (S_ISDIR(info.st_mode)) base::throwFileError(EISDIR, place.shown, where);
  // A link, a second name or any other kind of entry at a backup's name is replaced, never
  // written through.
  if (role == FileRole::backup && (!S_ISREG(info.st_mode) || info.st_nlink > 1))
    return newFilePlan(std::move(place), newPermissions, where);
  if (!S_ISREG(info.st_mode)) refuseEntry(place.shown, fileKind(info.st_mode), where);
  if (role == FileRole::data) refuseWriteProtected(place, info, where);

  WritePlan plan;
  plan.identity = {info.st_dev, info.st_ino};
  plan.permissions = info.st_mode & 07777;
  const bool replaceable = mayCreateIn(place) && mayReplaceIn(place, info);
  const bool keepsEverything =
      replaceable && info.st_nlink == 1 && mayGiveOwnership(info) && !hasAccessAcl(place);
  plan.place = std::move(place);
  if (keepsEverything) {
    plan.owner = info.st_uid;
    plan.group = info.st_gid;
    return plan;
  }
  // A backup that cannot keep its owner is made anew by this user, with its mode and, where
  // this user is a member, its group; it is written in place only where it cannot be replaced.
  if (role == FileRole::backup && replaceable) {
    plan.permissions &= 0777;
    if (isMemberOf(info.st_gid)) plan.group = info.st_gid;
    return plan;
  }
  if (role == FileRole::backup && faccessat(plan.place.directory.get(), plan.place.name.c_str(),
                                            W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
    base::throwFileError(errno, plan.shown(), where);
  plan.mode = WriteMode::inPlace;
  return plan;
}

InPlaceFile openInPlace(const WritePlan& plan, FileRole role, const std::string& where) {
  InPlaceFile file;
  file.path = plan.shown();
  file.where = where;
  file.file = openAt(plan.place, O_RDWR, where);
  struct stat info {};
  if (fstat(file.fd(), &info) != 0) base::throwFileError(errno, file.path, where);
  const bool samefile = FileIdentity{info.st_dev, info.st_ino} == plan.identity;
  if (!samefile || (role == FileRole::backup && info.st_nlink != 1))
    base::throwFileError(EPERM, file.path, where);
  return file;
}

void rewriteInPlace(InPlaceFile& file, std::string_view bytes) {
  if (ftruncate(file.fd(), 0) != 0) base::throwFileError(errno, file.path, file.where);
  // The cut lasts before the first new byte goes in: a power cut that kept new bytes but lost
  // the cut would leave them over the old ones, with the old end after them.
  if (fdatasync(file.fd()) != 0) base::throwFileError(errno, file.path, file.where);
  if (lseek(file.fd(), 0, SEEK_SET) != 0) base::throwFileError(errno, file.path, file.where);
  writeAll(file.fd(), bytes, file.path, file.where);
  if (fsync(file.fd()) != 0) base::throwFileError(errno, file.path, file.where);
}

void closeInPlace(InPlaceFile& file) {
  const int fd = file.file.release();
  if (fd >= 0 && close(fd) != 0) base::throwFileError(errno, file.path, file.where);
}

}  // namespace storage
