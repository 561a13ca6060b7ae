// SPDX-License-Identifier: MIT
#include "scan/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// All 256 bytes against the C library's own CP437 converter.
TEST(Cp437, MatchesIconvForEveryByte) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 1; b < 256; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
    // iconv moves outp past what it wrote, so [out, outp) is exactly the converted character,
    // whatever its length.
    EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(b))), std::string(out, outp)) << b;
  }
  iconv_close(cd);
  // The loop starts at 1, so zero is covered here; the explicit length 3 keeps the string from
  // ending at it.
  EXPECT_EQ(cp437ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
