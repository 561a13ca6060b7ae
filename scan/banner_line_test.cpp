// SPDX-License-Identifier: MIT
#include "scan/banner_line.h"

#include <gtest/gtest.h>

namespace {

std::string repeat(char c, size_t n) {
  return std::string(n, c);
}

TEST(BannerLine, CentresTheRootInSeventyFiveCodePoints) {
  struct Case {
    std::string root;
    size_t left, right;
  };
  const Case cases[] = {
      {"shop", 36, 35},
      {"ab", 37, 36},
      {"abc", 36, 36},
      {"", 38, 37},
      {repeat('x', 74), 1, 0},
      {repeat('x', 75), 0, 0},
      {repeat('x', 80), 0, 0},
      // Six code points, eighteen bytes: widths count code points.
      {"中文名字应用", 35, 34},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bannerLine(c.root), repeat('=', c.left) + c.root + repeat('=', c.right) + "\n")
        << c.root;
  }
}

TEST(BannerLine, ShowsInvalidBytesAsReplacementCharacters) {
  // "a", an invalid byte, "b": three code points, margin 72.
  EXPECT_EQ(bannerLine("a\xFF"
                       "b"),
            repeat('=', 36) +
                "a\xEF\xBF\xBD"
                "b" +
                repeat('=', 36) + "\n");
}

}  // namespace
