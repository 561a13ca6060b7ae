// SPDX-License-Identifier: MIT
#include "scan/extension_rule.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of names through both functions; in each row root and extension joined give the
// name back.
TEST(ExtensionRule, ExtensionAndRoot) {
  struct Case {
    const char* name;
    const char* extension;
    const char* root;
  };
  const Case cases[] = {
      {"shop.apk", ".apk", "shop"},
      {"a.b.apk", ".apk", "a.b"},
      {".apk", "", ".apk"},
      {"..apk", "", "..apk"},
      {"a..apk", ".apk", "a."},
      {"Game.APK", ".APK", "Game"},
      {"noext", "", "noext"},
      {"classes.dex", ".dex", "classes"},
      {"assets/extra.dex", ".dex", "assets/extra"},
      {"assets\\extra.dex", ".dex", "assets\\extra"},
      {"assets/.dex", "", "assets/.dex"},
      {"dir.dex/", "", "dir.dex/"},
      {"a.dex/b", "", "a.dex/b"},
      {"x.", ".", "x"},
  };
  for (const Case& c : cases) {
    // The view is compared with the C string by content, so an empty view matches "", and a
    // mismatch prints the name and lets later rows run.
    EXPECT_EQ(extensionOf(c.name), c.extension) << c.name;
    EXPECT_EQ(rootOf(c.name), c.root) << c.name;
  }
}

}  // namespace
