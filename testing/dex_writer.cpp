// SPDX-License-Identifier: MIT
// The dex writer of the test fixtures.
#include "testing/dex_writer.h"

#include <algorithm>

namespace {

// UTF-16 code units of a (modified) UTF-8 string: every byte that doesn't
// continue a sequence starts one unit, four-byte forms count two.
uint32_t utf16Units(const std::string& s) {
  uint32_t units = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace

std::string uleb128(uint32_t v) {
  std::string out;
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    if (v != 0) b |= 0x80;
    out += static_cast<char>(b);
  } while (v != 0);
  return out;
}

void patchLe32(std::string& bytes, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::vector<std::string> sortedStrings(std::vector<std::string> strings) {
  std::sort(strings.begin(), strings.end());
  return strings;
}

DexFixture buildDex(const std::vector<std::string>& strings) {
  constexpr uint32_t kHeaderSize = 0x70;
  DexFixture dex;
  dex.bytes.assign(kHeaderSize, '\0');
  dex.bytes.replace(0, 8, std::string("dex\n035\0", 8));
  const auto count = static_cast<uint32_t>(strings.size());
  patchLe32(dex.bytes, 56, count);
  patchLe32(dex.bytes, 60, kHeaderSize);
  dex.bytes.append(4 * strings.size(), '\0');
  for (uint32_t i = 0; i < count; ++i) {
    const auto offset = static_cast<uint32_t>(dex.bytes.size());
    dex.dataOffsets.push_back(offset);
    patchLe32(dex.bytes, kHeaderSize + 4 * i, offset);
    dex.bytes += uleb128(utf16Units(strings[i]));
    dex.bytes += strings[i];
    dex.bytes += '\0';
  }
  return dex;
}
