// SPDX-License-Identifier: MIT
// Listing the scan folder, renaming without replacing, creating new files.
#include "scan/scan_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/failure.h"

std::string joinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::vector<std::string> listFolder(const std::string& folder) {
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) failErrno("list folder", folder);
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) failErrno("list folder", folder);
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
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

[[noreturn]] void failRename(const std::string& from, const std::string& to, int error) {
  errno = error;
  failErrno("rename", from + " -> " + to);
}

// The new name is taken first by a placeholder of our own, made only where
// no entry of that name exists (an empty file, or an empty folder for a
// folder); the rename then replaces nothing but that placeholder.
void renameOntoPlaceholder(const std::string& from, const std::string& to, bool folder) {
  struct stat placeholder {};
  if (folder) {
    if (::mkdir(to.c_str(), 0700) != 0 || ::lstat(to.c_str(), &placeholder) != 0) {
      failRename(from, to, errno);
    }
  } else {
    const UniqueFd fd(
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid() || ::fstat(fd.get(), &placeholder) != 0) failRename(from, to, errno);
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  const int error = errno;
  // The placeholder goes again, unless something else stands there by now.
  struct stat now {};
  if (::lstat(to.c_str(), &now) == 0 && now.st_dev == placeholder.st_dev &&
      now.st_ino == placeholder.st_ino) {
    folder ? ::rmdir(to.c_str()) : ::unlink(to.c_str());
  }
  failRename(from, to, error);
}

}  // namespace

void renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (!lacksNoReplaceRename(errno)) failErrno("rename", from + " -> " + to);
  // The file system can't rename without replacing: a hard link is created
  // only where no entry of that name exists, then the old name goes.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) failErrno("rename", from);
  const bool folder = S_ISDIR(st.st_mode);
  if (!folder) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return;
      // Not both names for one file: the new one goes again.
      const int error = errno;
      ::unlink(to.c_str());
      failRename(from, to, error);
    }
    if (!lacksHardLinks(errno)) failErrno("rename", from + " -> " + to);
  }
  renameOntoPlaceholder(from, to, folder);
}

UniqueFd createNewFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid() && errno != EEXIST) failErrno("create scratch dex file", path);
  return fd;
}
