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

namespace console {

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

// An access ACL lives in an extended attribute that a new file would not get.
bool hasAccessAcl(const std::string& path) {
  return getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

bool mayCreateIn(const std::string& directory) {
  return faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// In a directory with the sticky bit only the file's or the directory's owner (or root) may
// rename over a file or remove it.
bool mayReplaceIn(const std::string& directory, const struct stat& file) {
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0) return false;
  if (!(info.st_mode & S_ISVTX)) return true;
  return geteuid() == 0 || file.st_uid == geteuid() || info.st_uid == geteuid();
}

mode_t permissionsForNewFile(const std::string& modelPath) {
  struct stat info {};
  if (!modelPath.empty() && stat(modelPath.c_str(), &info) == 0) return info.st_mode & 0777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

WritePlan newFilePlan(std::string target, const std::string& modelPath, const std::string& where) {
  if (!mayCreateIn(parentDirectory(target))) throwFileError(errno, target, where);
  WritePlan plan;
  plan.target = std::move(target);
  plan.permissions = permissionsForNewFile(modelPath);
  return plan;
}

// Write-protected: no write bit for anyone (root could write it, but the operator who took
// the bits away meant it), or not writable by this user.
void refuseWriteProtected(const std::string& target, const struct stat& info,
                          const std::string& where) {
  if ((info.st_mode & 0222) == 0) throwFileError(EACCES, target, where);
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    throwFileError(errno, target, where);
}

}  // namespace

FileIdentity identityOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino};
}

WritePlan planWrite(const std::string& path, FileRole role, const std::string& where,
                    const std::string& modelPath) {
  std::string target = role == FileRole::data ? followLinks(path) : path;
  struct stat info {};
  const int found =
      role == FileRole::data ? stat(target.c_str(), &info) : lstat(target.c_str(), &info);
  if (found != 0) {
    if (errno != ENOENT) throwFileError(errno, target, where);
    return newFilePlan(std::move(target), modelPath, where);
  }
  if (S_ISDIR(info.st_mode)) throwFileError(EISDIR, target, where);
  // A link or a second name at a backup's name is replaced, never written through.
  if (role == FileRole::backup && (S_ISLNK(info.st_mode) || info.st_nlink > 1))
    return newFilePlan(std::move(target), modelPath, where);
  if (role == FileRole::data) refuseWriteProtected(target, info, where);

  WritePlan plan;
  plan.target = std::move(target);
  plan.identity = {info.st_dev, info.st_ino};
  plan.permissions = info.st_mode & 07777;
  const std::string directory = parentDirectory(plan.target);
  const bool replaceable = mayCreateIn(directory) && mayReplaceIn(directory, info);
  if (replaceable && info.st_nlink == 1 && mayGiveOwnership(info) && !hasAccessAcl(plan.target)) {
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
  if (role == FileRole::backup && faccessat(AT_FDCWD, plan.target.c_str(), W_OK, AT_EACCESS) != 0)
    throwFileError(errno, plan.target, where);
  plan.mode = WriteMode::inPlace;
  return plan;
}

InPlaceFile::InPlaceFile(InPlaceFile&& other) noexcept
    : path(std::move(other.path)), where(std::move(other.where)), fd(std::exchange(other.fd, -1)) {}

InPlaceFile& InPlaceFile::operator=(InPlaceFile&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) close(fd);
    path = std::move(other.path);
    where = std::move(other.where);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

InPlaceFile::~InPlaceFile() {
  if (fd >= 0) close(fd);
}

InPlaceFile openInPlace(const WritePlan& plan, FileRole role, const std::string& where) {
  InPlaceFile file;
  file.path = plan.target;
  file.where = where;
  const int flags = O_RDWR | O_CLOEXEC | (role == FileRole::backup ? O_NOFOLLOW : 0);
  file.fd = open(plan.target.c_str(), flags);
  if (file.fd < 0) throwFileError(errno, plan.target, where);
  struct stat info {};
  if (fstat(file.fd, &info) != 0) throwFileError(errno, plan.target, where);
  const bool samefile = FileIdentity{info.st_dev, info.st_ino} == plan.identity;
  if (role == FileRole::backup && (!samefile || info.st_nlink != 1))
    throwFileError(EPERM, plan.target, where);
  return file;
}

void rewriteInPlace(InPlaceFile& file, std::string_view bytes) {
  if (ftruncate(file.fd, 0) != 0) throwFileError(errno, file.path, file.where);
  if (lseek(file.fd, 0, SEEK_SET) != 0) throwFileError(errno, file.path, file.where);
  writeAll(file.fd, bytes, file.path, file.where);
  if (fsync(file.fd) != 0) throwFileError(errno, file.path, file.where);
}

void closeInPlace(InPlaceFile& file) {
  const int fd = std::exchange(file.fd, -1);
  if (fd >= 0 && close(fd) != 0) throwFileError(errno, file.path, file.where);
}

}  // namespace console
