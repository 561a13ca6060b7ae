// SPDX-License-Identifier: MIT
// Small tmpfs mounts and immutable folders for tests (Linux): a full file
// system of the test's own, and a folder that not even root can change.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "testing/temp_dir.h"

SmallTmpfs::SmallTmpfs(const std::string& folder, const char* size) : folder_(folder) {
  const std::string options = std::string("size=") + size;
  if (::mount("velquist-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    error_ = std::strerror(errno);
  }
}

SmallTmpfs::~SmallTmpfs() {
  if (error_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallTmpfs::mountedFor(const char* what) const {
  if (!error_.empty()) {
    std::printf("%s: skipped, can't mount a small tmpfs here: %s\n", what, error_.c_str());
  }
  return error_.empty();
}

namespace {

// Sets or clears the immutable flag of `folder`; empty, or why it failed.
std::string setImmutable(const std::string& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string("open: ") + std::strerror(errno);
  int flags = 0;
  std::string error;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    error = std::string("FS_IOC_GETFLAGS: ") + std::strerror(errno);
  } else {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
      error = std::string("FS_IOC_SETFLAGS: ") + std::strerror(errno);
    }
  }
  ::close(fd);
  return error;
}

}  // namespace

std::string ImmutableFolder::lock() {
  std::string error = setImmutable(folder_, true);
  locked_ = error.empty();
  return error;
}

ImmutableFolder::~ImmutableFolder() {
  if (locked_) setImmutable(folder_, false);
}
