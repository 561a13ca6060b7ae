// Writes a synthetic APK with realistic dex files: tens of thousands of
// sorted strings of class-descriptor shape with a few signatures among them,
// followed by code-like bytes, plus some resources.
// Usage: make_synthetic_apk OUT.apk SEED
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "testing/dex_writer.h"
#include "testing/zip_writer.h"

namespace {

std::string syntheticDex(std::mt19937& random, int strings, size_t codeBytes) {
  static const char* const kWords[] = {"app", "core", "util", "view", "net", "data", "ui",
                                       "widget", "model", "cache", "io", "json", "http"};
  std::vector<std::string> all;
  for (int i = 0; i < strings; ++i) {
    std::string s = "Lcom/";
    const int depth = 2 + random() % 3;
    for (int d = 0; d < depth; ++d) s += std::string(kWords[random() % 13]) + "/";
    s += "Class" + std::to_string(random() % 100000) + (random() % 4 == 0 ? "$Inner;" : ";");
    if (random() % 5 == 0) s = "get" + s.substr(5, 12);
    all.push_back(s);
  }
  all.push_back("Lcom/qyapp;");
  all.push_back("Lmutil/OnlineDialog;");
  std::string dex = buildDex(sortedStrings(all)).bytes;
  // Code-like bytes: opcodes and small operands, as compressible as real code.
  for (size_t i = 0; i < codeBytes; ++i) dex += static_cast<char>(random() % 4 == 0 ? random() % 256 : random() % 24);
  return dex;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_synthetic_apk OUT.apk SEED\n");
    return 2;
  }
  std::mt19937 random(static_cast<unsigned>(std::stoul(argv[2])));
  std::vector<ZipFixtureEntry> entries;
  entries.push_back({"AndroidManifest.xml", std::string(4000, 'm')});
  entries.push_back({"classes.dex", syntheticDex(random, 60000, 3000000)});
  entries.push_back({"classes2.dex", syntheticDex(random, 20000, 800000)});
  for (int i = 0; i < 200; ++i) {
    entries.push_back({"res/drawable/icon" + std::to_string(i) + ".png", std::string(2000 + i, char(i)), 0});
  }
  entries.push_back({"resources.arsc", std::string(200000, 'r'), 0});
  writeBytes(argv[1], buildZip(entries));
  return 0;
}
