// SPDX-License-Identifier: MIT
// The fuzz targets read their input from a real file, as the program does:
// this writes it to a per-process file in $TMPDIR (or /tmp) and returns its path.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "testing/unique_fd.h"

inline const std::string& writeInputFile(const char* target, const uint8_t* data, size_t size) {
  static const std::string path = [target] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + target + "." + std::to_string(getpid());
  }();
  const UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  if (!out.valid() || ::write(out.get(), data, size) != static_cast<ssize_t>(size)) std::abort();
  return path;
}
