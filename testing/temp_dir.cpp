// SPDX-License-Identifier: MIT
// Temporary folders for tests under $TMPDIR, removed with all they hold, and
// small tmpfs mounts, immutable folders, and the listing of a folder's
// entries with their bytes.
#include "testing/temp_dir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "testing/zip_writer.h"

// Each holder undoes in its destructor what its constructor or lock() did, and failures there go
// unreported. TempDir throws when it gets no folder, while the other two pass the reason on as
// text, where empty means success. A mount or lock on a TempDir's folder must be declared after
// the TempDir, so that it is undone before the folder is removed.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velquist-test-XXXXXX";
  // mkdtemp writes the real name over the X's in place, so pattern holds the folder's path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

SmallTmpfs::SmallTmpfs(const std::string& folder, const char* size) : folder_(folder) {
  const std::string options = std::string("size=") + size;
  if (::mount("velquist-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    error_ = std::strerror(errno);
  }
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH unhooks the mount even while a file in it is still open.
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
    // FS_IOC_SETFLAGS writes the whole set, so the folder's other flags are carried over.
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
  // A folder that lock() failed on is left as it was.
  if (locked_) setImmutable(folder_, false);
}

std::map<std::string, std::string> folderContents(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Tested first, because is_directory() follows links and would list a link to a folder as
    // "<dir>".
    if (entry.is_symlink()) {
      contents[name] = "<link>" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      contents[name] = "<dir>";
    } else {
      contents[name] = readBytes(entry.path().string());
    }
  }
  return contents;
}
