// SPDX-License-Identifier: MIT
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

// A dex string table as real ones look: type descriptors of the platform,
// of libraries and of the app, member names, shorty and prototype strings,
// and some string constants.
std::string randomString(std::mt19937& random) {
  static const char* const kPackages[] = {"Landroid/app/",
                                          "Landroid/view/",
                                          "Landroid/widget/",
                                          "Landroidx/appcompat/widget/",
                                          "Landroidx/core/view/",
                                          "Landroidx/recyclerview/widget/",
                                          "Ljava/lang/",
                                          "Ljava/util/",
                                          "Ljava/util/concurrent/",
                                          "Lkotlin/",
                                          "Lkotlin/jvm/internal/",
                                          "Lkotlinx/coroutines/",
                                          "Lcom/google/android/material/",
                                          "Lcom/google/gson/",
                                          "Lokhttp3/",
                                          "Lorg/json/",
                                          "Lcom/example/shop/",
                                          "Lcom/example/shop/ui/",
                                          "Lcom/example/shop/data/"};
  static const char* const kWords[] = {"View",    "Manager", "Helper",   "Adapter",
                                       "Builder", "Factory", "Listener", "Callback",
                                       "Impl",    "Util",    "State",    "Event"};
  static const char* const kMembers[] = {"get",    "set",    "on", "is",
                                         "create", "update", "m",  "access$"};
  const char* word = kWords[random() % 12];
  switch (random() % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
      return std::string(kPackages[random() % 19]) + word + std::to_string(random() % 5000) +
             (random() % 4 == 0 ? "$" + std::to_string(random() % 9) : "") + ";";
    case 4:
      return "[" + std::string(kPackages[random() % 19]) + word + ";";
    case 5:
    case 6:
      return std::string(kMembers[random() % 8]) + word + std::to_string(random() % 300);
    case 7: {
      static const char* const kShorty[] = {"V", "VL", "LL", "VLL", "ZL", "IL", "LLI", "VIL", "JL"};
      return kShorty[random() % 9];
    }
    case 8:
      return "(" + std::string(kPackages[random() % 19]) + word + ";I)V";
    default:
      return "The " + std::string(word) + " could not be loaded: " + std::to_string(random());
  }
}

std::string syntheticDex(std::mt19937& random, int strings, size_t codeBytes) {
  std::vector<std::string> all;
  for (int i = 0; i < strings; ++i) all.push_back(randomString(random));
  all.push_back("Lcom/qyapp;");
  all.push_back("Lmutil/OnlineDialog;");
  std::string dex = buildDex(sortedStrings(all)).bytes;
  // Code-like bytes: opcodes and small operands, as compressible as real code.
  for (size_t i = 0; i < codeBytes; ++i) {
    dex += static_cast<char>(random() % 4 == 0 ? random() % 256 : random() % 24);
  }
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
  entries.push_back({"classes.dex", syntheticDex(random, 40000, 4000000)});
  entries.push_back({"classes2.dex", syntheticDex(random, 12000, 1200000)});
  for (int i = 0; i < 200; ++i) {
    entries.push_back(
        {"res/drawable/icon" + std::to_string(i) + ".png", std::string(2000 + i, char(i)), 0});
  }
  entries.push_back({"resources.arsc", std::string(200000, 'r'), 0});
  writeBytes(argv[1], buildZip(entries));
  return 0;
}
