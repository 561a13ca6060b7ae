// SPDX-License-Identifier: MIT
// A folder held by a descriptor, and listing, creating, removing and
// renaming its entries relative to it (openat, renameat2 and their kin).
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "base/failure.h"
#include "base/folder.h"
#include "base/scratch_cleanup.h"

namespace {

int fdOf(const Folder& folder) {
  return static_cast<int>(folder.handle());
}

}  // namespace

Folder::Folder(std::string path, std::string_view step) : Folder(path, step, path) {}

Folder::Folder(std::string path, std::string_view step, std::string_view named)
    : path_(std::move(path)), handle_(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (!handle_.valid()) failErrno(step, named);
}

std::vector<std::string> listFolder(const Folder& folder) {
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  // A descriptor of its own, so that each listing starts at the beginning.
  const int fd = ::openat(fdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) failErrno("list folder", folder.path());
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
  if (!dir) {
    const int error = errno;
    ::close(fd);
    errno = error;
    failErrno("list folder", folder.path());
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) failErrno("list folder", folder.path());
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  // A folder removed while it is held lists as empty: it is gone.
  struct stat st{};
  if (::fstat(fd, &st) != 0) failErrno("list folder", folder.path());
  if (st.st_nlink == 0) {
    errno = ENOENT;
    failErrno("list folder", folder.path());
  }
  return names;
}

namespace {

bool lacksNoReplaceRename(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool lacksHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

[[noreturn]] void failRename(const Folder& folder, const std::string& from, const std::string& to,
                             int error) {
  errno = error;
  failErrno("rename", folder.pathOf(from) + " -> " + folder.pathOf(to));
}

// The new name is taken first by a placeholder of our own, made only where
// no entry of that name exists (an empty file, or an empty folder for a
// folder); the rename then replaces nothing but that placeholder.
void renameOntoPlaceholder(const Folder& folder, const std::string& from, const std::string& to,
                           bool isFolder) {
  const int dir = fdOf(folder);
  struct stat placeholder{};
  if (isFolder) {
    if (::mkdirat(dir, to.c_str(), 0700) != 0 ||
        ::fstatat(dir, to.c_str(), &placeholder, AT_SYMLINK_NOFOLLOW) != 0) {
      failRename(folder, from, to, errno);
    }
  } else {
    const NativeHandle fd(
        ::openat(dir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid() || ::fstat(static_cast<int>(fd.get()), &placeholder) != 0) {
      failRename(folder, from, to, errno);
    }
  }
  if (::renameat(dir, from.c_str(), dir, to.c_str()) == 0) return;
  const int error = errno;
  // The placeholder goes again, unless something else stands there by now.
  struct stat now{};
  if (::fstatat(dir, to.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      now.st_dev == placeholder.st_dev && now.st_ino == placeholder.st_ino) {
    ::unlinkat(dir, to.c_str(), isFolder ? AT_REMOVEDIR : 0);
  }
  failRename(folder, from, to, error);
}

}  // namespace

void renameNoReplace(const Folder& folder, const std::string& from, const std::string& to) {
  const int dir = fdOf(folder);
  if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (!lacksNoReplaceRename(errno)) failRename(folder, from, to, errno);
  // The file system can't rename without replacing. Both fallbacks take two
  // steps: a signal waits until they are done or undone.
  const ScratchCleanupHeld held;
  struct stat st{};
  if (::fstatat(dir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    failErrno("rename", folder.pathOf(from));
  }
  const bool isFolder = S_ISDIR(st.st_mode);
  if (!isFolder) {
    // A hard link is created only where no entry of that name exists, then
    // the old name goes.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
      if (::unlinkat(dir, from.c_str(), 0) == 0) return;
      // Not both names for one file: the new one goes again.
      const int error = errno;
      ::unlinkat(dir, to.c_str(), 0);
      failRename(folder, from, to, error);
    }
    if (!lacksHardLinks(errno)) failRename(folder, from, to, errno);
  }
  renameOntoPlaceholder(folder, from, to, isFolder);
}

WrittenFile createNewFile(const Folder& folder, const std::string& name) {
  return WrittenFile(NativeHandle(::openat(
      fdOf(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)));
}

WrittenFile createScratchFile(const Folder& folder, const std::string& name, NativeHandle*) {
  return createNewFile(folder, name);
}

bool removeEntry(const Folder& folder, const std::string& name) {
  return ::unlinkat(fdOf(folder), name.c_str(), 0) == 0 || errno == ENOENT;
}

bool renameReplacing(const Folder& folder, const std::string& from, const std::string& to) {
  return ::renameat(fdOf(folder), from.c_str(), fdOf(folder), to.c_str()) == 0;
}
