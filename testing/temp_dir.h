// SPDX-License-Identifier: MIT
// Test fixture: a fresh temporary folder, removed with everything in it.
#pragma once

#include <map>
#include <string>
#include <utility>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A small tmpfs mounted over `folder` for the holder's lifetime (size as
// mount's option, "64k"), where the system lets the test mount one: a full
// file system of the test's own.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& folder, const char* size);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  // Whether it is mounted; where it is not, says on standard output that the
  // case `what` is skipped, and why.
  bool mountedFor(const char* what) const;

 private:
  std::string folder_;
  std::string error_;
};

// A folder made immutable (chattr +i) on lock(), by root too: no entry of
// it can then be made, removed or renamed, while its files can still be
// read and written. The flag goes again with the holder.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(std::string folder) : folder_(std::move(folder)) {}
  ~ImmutableFolder();
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;

  // Sets the flag; empty when it is set, else why not (no CAP_LINUX_IMMUTABLE,
  // a file system without the flag).
  std::string lock();

 private:
  std::string folder_;
  bool locked_ = false;
};

// Every entry of `folder` (not recursive) with the bytes of each regular
// file; folders map to "<dir>" and symbolic links to "<link>" + target.
std::map<std::string, std::string> folderContents(const std::string& folder);
