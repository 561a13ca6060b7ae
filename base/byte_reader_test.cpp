// SPDX-License-Identifier: MIT
// Tests of the bounded little-endian decoder: values, and reads that find
// too few bytes failing without moving the view.
#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<uint8_t> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xFF};

ByteReader over(size_t n) {
  return ByteReader(kBytes.data(), kBytes.data() + n);
}

TEST(ByteReader, TakesLittleEndianValuesOffItsFront) {
  ByteReader r = over(kBytes.size());
  uint16_t a = 0;
  uint32_t b = 0;
  ASSERT_TRUE(r.getLe16(&a));
  ASSERT_TRUE(r.getLe32(&b));
  EXPECT_EQ(a, 0x0201);
  EXPECT_EQ(b, 0x06050403u);
  EXPECT_EQ(r.size(), 4u);
  ByteReader rest;
  ASSERT_TRUE(r.getBytes(3, &rest));
  EXPECT_EQ(rest.data(), kBytes.data() + 6);
  EXPECT_EQ(rest.size(), 3u);
  ASSERT_TRUE(r.skip(1));
  EXPECT_TRUE(r.empty());
  uint64_t c = 0;
  ASSERT_TRUE(over(kBytes.size()).getLe64(&c));
  EXPECT_EQ(c, 0x0807060504030201u);
}

// Every read of n bytes from a view that holds fewer fails and leaves the
// view and the value as they were.
TEST(ByteReader, AShortReadFailsAndMovesNothing) {
  for (size_t held = 0; held < 8; ++held) {
    ByteReader r = over(held);
    uint16_t a = 7;
    uint32_t b = 7;
    uint64_t c = 7;
    ByteReader bytes;
    EXPECT_EQ(r.getLe16(&a), held >= 2) << held;
    r = over(held);
    EXPECT_EQ(r.getLe32(&b), held >= 4) << held;
    r = over(held);
    EXPECT_FALSE(r.getLe64(&c)) << held;
    EXPECT_FALSE(r.getBytes(held + 1, &bytes)) << held;
    EXPECT_FALSE(r.skip(held + 1)) << held;
    EXPECT_EQ(r.data(), kBytes.data()) << held;
    EXPECT_EQ(r.size(), held);
    EXPECT_EQ(c, 7u);
    EXPECT_EQ(a, held >= 2 ? 0x0201u : 7u) << held;
    EXPECT_EQ(b, held >= 4 ? 0x04030201u : 7u) << held;
  }
}

struct Pair {
  static constexpr size_t kSize = 6;
  static constexpr LeField<0, uint16_t> kFirst{};
  static constexpr LeField<2, uint32_t> kSecond{};
};

TEST(Record, IsTakenWholeOrNotAtAll) {
  ByteReader r = over(kBytes.size());
  Record<Pair> first, second;
  ASSERT_TRUE(first.getFrom(&r));
  EXPECT_EQ(first.get(Pair::kFirst), 0x0201);
  EXPECT_EQ(first.get(Pair::kSecond), 0x06050403u);
  EXPECT_EQ(r.size(), 4u);
  EXPECT_FALSE(second.getFrom(&r));
  EXPECT_EQ(r.size(), 4u);
}

}  // namespace
