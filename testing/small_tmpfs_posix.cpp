// SPDX-License-Identifier: MIT
// Small tmpfs mounts for tests (Linux): a full file system of the test's own.
#include <sys/mount.h>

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
