// SPDX-License-Identifier: MIT
// Writes a synthetic APK with realistic dex files: tens of thousands of
// sorted strings of class-descriptor shape with a few signatures among them,
// followed by code-like bytes, plus some resources.
// Usage: make_synthetic_apk OUT.apk SEED
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/synthetic_dex.h"
#include "testing/zip_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_synthetic_apk OUT.apk SEED\n");
    return 2;
  }
  // Two findings per dex file, as in an app that carries an ad component.
  const std::vector<std::string> kSignatures = {"Lcom/qyapp;", "Lmutil/OnlineDialog;"};
  std::mt19937 random(static_cast<unsigned>(std::stoul(argv[2])));
  std::vector<ZipFixtureEntry> entries;
  entries.push_back({"AndroidManifest.xml", std::string(4000, 'm')});
  entries.push_back({"classes.dex", syntheticDex(random, 40000, 4000000, kSignatures)});
  entries.push_back({"classes2.dex", syntheticDex(random, 12000, 1200000, kSignatures)});
  for (int i = 0; i < 200; ++i) {
    entries.push_back(
        {"res/drawable/icon" + std::to_string(i) + ".png", std::string(2000 + i, char(i)), 0});
  }
  entries.push_back({"resources.arsc", std::string(200000, 'r'), 0});
  writeBytes(argv[1], buildZip(entries));
  return 0;
}
