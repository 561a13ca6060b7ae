// SPDX-License-Identifier: MIT
// Temporary folders for tests under $TMPDIR, removed with all they hold,
// and the listing of a folder's entries with their bytes.
#include "testing/temp_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "testing/zip_writer.h"

TempDir::TempDir() {
  namespace fs = std::filesystem;
  // $TMPDIR, else the system's temporary folder (/tmp; Windows: %TEMP%).
  std::string base = fs::temp_directory_path().generic_string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::random_device seed;
  std::mt19937 pick(seed());
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = base + "/velquist-test-";
    for (int i = 0; i < 6; ++i) path += kAlphabet[pick() % (sizeof kAlphabet - 1)];
    std::error_code error;
    if (!fs::create_directory(path, error)) continue;
    fs::permissions(path, fs::perms::owner_all, error);
    path_ = path;
    return;
  }
  throw std::runtime_error("no temporary folder could be made under " + base);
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
