// SPDX-License-Identifier: MIT
// Writes a scan folder whose run takes a while and keeps scratch dex files in
// the folder for most of it: one APK with many large dex entries (a small
// string table padded with zeros, so the archive itself stays small), beside
// files of the user's own, one of them with a scratch-like name. With
// "damaged" the last entry's CRC-32 is wrong, so the run fails there, with the
// earlier entries' scratch files in the folder.
// Usage: make_long_run_folder DIR [ENTRIES [MIB_PER_ENTRY [damaged]]]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/dex_writer.h"
#include "testing/zip_writer.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5 || (argc == 5 && std::string(argv[4]) != "damaged")) {
    std::fprintf(stderr, "usage: make_long_run_folder DIR [ENTRIES [MIB_PER_ENTRY [damaged]]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int entries = argc > 2 ? std::atoi(argv[2]) : 48;
  const long mib = argc > 3 ? std::atol(argv[3]) : 16;
  const std::string dex = buildDex(sortedStrings({"Lcom/qyapp;", "Ljava/lang/Object;"})).bytes +
                          std::string(static_cast<size_t>(mib) << 20, '\0');
  std::vector<ZipFixtureEntry> zip;
  for (int i = 0; i < entries; ++i) {
    zip.emplace_back(i == 0 ? "classes.dex" : "classes" + std::to_string(i + 1) + ".dex", dex);
  }
  if (argc == 5) zip.back().crc32 = 7;  // not the CRC-32 of these bytes
  writeBytes(dir + "/long.apk", buildZip(zip));
  writeBytes(dir + "/mine.dex", "the user's own file");
  writeBytes(dir + "/123456.dex", "the user's file with a scratch-like name");
  writeBytes(dir + "/notes.txt", "notes");
  return 0;
}
