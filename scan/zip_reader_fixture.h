// SPDX-License-Identifier: MIT
// The ZIP reader tests' fixture: archives written to a temporary folder and
// entries unpacked into real files there, and sample data.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/folder.h"
#include "scan/zip_reader.h"
#include "testing/temp_dir.h"
#include "testing/zip_writer.h"

class ZipReaderTest : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes) {
    const std::string path = dir.file("t" + std::to_string(++counter) + ".zip");
    writeBytes(path, bytes);
    return path;
  }

  std::vector<std::string> names(const std::vector<ZipFixtureEntry>& entries,
                                 const ZipFixtureOptions& options = {}) {
    const ZipArchive archive(write(buildZip(entries, options)));
    std::vector<std::string> out;
    for (const ZipEntry& e : archive.entries()) out.push_back(e.name);
    return out;
  }

  // The unpacked bytes of entry `index`, through a real file of the test's
  // folder.
  std::string unpacked(const ZipArchive& archive, size_t index) {
    const std::string name = "entry" + std::to_string(++counter);
    const Folder folder(dir.path(), "open folder");
    {
      const WrittenFile out = createNewFile(folder, name);
      archive.unpack(archive.entries().at(index), out, folder.pathOf(name));
    }
    std::string bytes = readBytes(dir.file(name));
    std::filesystem::remove(dir.file(name));
    return bytes;
  }

  std::string unpackOne(const ZipFixtureEntry& entry, const ZipFixtureOptions& options = {}) {
    const ZipArchive archive(write(buildZip({entry}, options)));
    return unpacked(archive, 0);
  }

  // The Failure message of unpacking `entry`, or "" when it succeeded.
  std::string unpackFailure(const ZipFixtureEntry& entry) {
    try {
      unpackOne(entry);
    } catch (const Failure& f) {
      return f.what();
    }
    return "";
  }

  std::string openFailure(const std::string& bytes) {
    try {
      ZipArchive archive(write(bytes));
    } catch (const Failure& f) {
      return f.what();
    }
    return "";
  }

  TempDir dir;
  int counter = 0;
};

inline std::string sample() {
  std::string s;
  for (int i = 0; i < 5000; ++i) s += "Lcom/example/Class" + std::to_string(i % 97) + ";";
  return s;
}

// Data that compresses as a dex file does, not only runs of one byte.
inline std::string dexLike(size_t size) {
  std::string out;
  out.reserve(size);
  uint32_t x = 12345;
  while (out.size() < size) {
    x = x * 1103515245 + 12345;
    out += "Lcom/example/p" + std::to_string(x % 3000) + "/Class;";
    out += static_cast<char>(x >> 24);
  }
  out.resize(size);
  return out;
}
