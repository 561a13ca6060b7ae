// SPDX-License-Identifier: MIT
// Test fixture: a fresh temporary folder, removed with everything in it.
#pragma once

#include <map>
#include <string>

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

// Every entry of `folder` (not recursive) with the bytes of each regular
// file; folders map to "<dir>" and symbolic links to "<link>" + target.
std::map<std::string, std::string> folderContents(const std::string& folder);
