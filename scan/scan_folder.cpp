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

void renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) failErrno("rename", from + " -> " + to);
  // The file system can't rename without replacing: a hard link is created
  // only where no entry of that name exists, then the old name goes.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) failErrno("rename", from);
  if (S_ISDIR(st.st_mode)) fail("rename", from + " -> " + to, "not supported on this file system");
  if (::link(from.c_str(), to.c_str()) != 0) failErrno("rename", from + " -> " + to);
  if (::unlink(from.c_str()) != 0) failErrno("rename", from + " -> " + to);
}

UniqueFd createNewFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) failErrno("create scratch dex file", path);
  return fd;
}
