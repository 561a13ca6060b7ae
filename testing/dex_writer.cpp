// SPDX-License-Identifier: MIT
// Writing the fixture dex files: a minimal header, the identifier list, then
// the string data items as the tests lay them out.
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

namespace {

constexpr uint32_t kHeaderSize = 0x70;

// The header and a zeroed identifier list of `count` entries.
DexFixture headerAndIdentifiers(size_t count) {
  DexFixture dex;
  dex.bytes.assign(kHeaderSize, '\0');
  dex.bytes.replace(0, 8, std::string("dex\n035\0", 8));
  patchLe32(dex.bytes, 56, static_cast<uint32_t>(count));
  patchLe32(dex.bytes, 60, kHeaderSize);
  dex.bytes.append(4 * count, '\0');
  dex.dataStart = static_cast<uint32_t>(dex.bytes.size());
  return dex;
}

}  // namespace

DexFixture buildDexAt(const std::string& data, const std::vector<uint32_t>& offsets) {
  DexFixture dex = headerAndIdentifiers(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    dex.dataOffsets.push_back(dex.dataStart + offsets[i]);
    patchLe32(dex.bytes, kHeaderSize + 4 * i, dex.dataOffsets.back());
  }
  dex.bytes += data;
  return dex;
}

DexFixture buildDex(const std::vector<std::string>& strings) {
  DexFixture dex = headerAndIdentifiers(strings.size());
  const auto count = static_cast<uint32_t>(strings.size());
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
