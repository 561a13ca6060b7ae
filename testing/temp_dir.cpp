// SPDX-License-Identifier: MIT
// Temporary folders for tests under $TMPDIR, removed with all they hold, and
// the listing of a folder's entries with their bytes.
#include "testing/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "testing/zip_writer.h"

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velquist-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::map<std::string, std::string> folderContents(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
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
