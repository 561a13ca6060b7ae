// SPDX-License-Identifier: MIT
// Writes a small scan folder for the end-to-end test and the screenshot:
// one APK with two dex files, an assets marker, protector and ad signatures,
// and a dex file of the user's own. Usage: make_sample_folder DIR
#include <cstdio>
#include <string>

#include "testing/dex_writer.h"
#include "testing/zip_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_folder DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string first =
      buildDex(sortedStrings({"<init>", "Landroid/app/Application;", "Lcom/stub/StubApp;",
                              "Lmutil/OnlineDialog;", "V", "VL"}))
          .bytes;
  const std::string second =
      buildDex(sortedStrings({"Lcom/qyapp;", "Lcom/ysh/dialog;", "Ljava/lang/Object;"})).bytes;
  writeBytes(dir + "/shop.apk", buildZip({{"AndroidManifest.xml", "<manifest/>"},
                                          {"classes.dex", first},
                                          {"assets/url", "http://example.invalid"},
                                          {"classes2.dex", second, 12}}));
  writeBytes(dir + "/mine.dex", "the user's own file");
  return 0;
}
