// SPDX-License-Identifier: MIT
// A fresh folder for one benchmark run: the corpus files hard-linked into it
// (copied where the file system can't link), so that every run renames and
// writes on the same file system as the others, starting from the same files.
#pragma once

#include <filesystem>
#include <string>

// `work`/`prefix``run`, emptied, holding the corpus's files.
inline std::string freshCopy(const std::string& corpus, const std::string& work,
                             const std::string& prefix, int run) {
  namespace fs = std::filesystem;
  const std::string folder = work + "/" + prefix + std::to_string(run);
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const fs::path to = fs::path(folder) / entry.path().filename();
    std::error_code linked;
    fs::create_hard_link(entry.path(), to, linked);
    if (linked) fs::copy_file(entry.path(), to);
  }
  return folder;
}
