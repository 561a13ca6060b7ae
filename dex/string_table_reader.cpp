// SPDX-License-Identifier: MIT
// CheckDex, getStringsCount, getStrings, getAddress and getStringByteArr.
#include "dex/string_table_reader.h"

#include <cstring>
#include <string>

#include "app/log_pane.h"
#include "base/failure.h"
#include "dex/signature_matching.h"

namespace {

constexpr const char* kStep = "read dex file";
constexpr size_t kHeaderSize = 64;
constexpr size_t kStringIdsSizeOffset = 56;
constexpr size_t kStringIdsOffOffset = 60;
constexpr int kMaxUleb128Bytes = 5;

void requireHeader(const MappedFile& file) {
  if (file.size() < kHeaderSize) {
    fail(kStep, file.path(),
         "file of " + std::to_string(file.size()) + " bytes is shorter than the 64-byte header");
  }
}

}  // namespace

uint32_t getAddress(const uint8_t* fourBytes) {
  return static_cast<uint32_t>(fourBytes[0]) | (static_cast<uint32_t>(fourBytes[1]) << 8) |
         (static_cast<uint32_t>(fourBytes[2]) << 16) | (static_cast<uint32_t>(fourBytes[3]) << 24);
}

uint32_t getStringsCount(const MappedFile& file) {
  requireHeader(file);
  return getAddress(file.data() + kStringIdsSizeOffset);
}

std::span<const uint8_t> getStringByteArr(const MappedFile& file, uint64_t offset) {
  const size_t size = file.size();
  if (offset >= size) {
    fail(kStep, file.path(), "string data at " + std::to_string(offset) + " starts past the end");
  }
  const uint8_t* p = file.data() + offset;
  const uint8_t* const end = file.data() + size;
  for (int i = 0; i < kMaxUleb128Bytes; ++i) {
    if (p == end)
      fail(kStep, file.path(), "length prefix at " + std::to_string(offset) + " cut off");
    if (*p++ < 0x80) break;
  }
  const auto* zero = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
  if (zero == nullptr) {
    fail(kStep, file.path(), "string at " + std::to_string(offset) + " has no terminating zero");
  }
  return {p, zero};
}

void getStrings(const MappedFile& file, uint32_t count) {
  requireHeader(file);
  const uint8_t* const data = file.data();
  const uint64_t size = file.size();
  const uint64_t idsOff = getAddress(data + kStringIdsOffOffset);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t idPos = idsOff + 4 * i;
    if (idPos >= size || size - idPos < 4) {
      fail(kStep, file.path(), "string identifier " + std::to_string(i) + " runs past the end");
    }
    const std::span<const uint8_t> bytes = getStringByteArr(file, getAddress(data + idPos));
    // Strings without any signature can't give a finding; only the others
    // are decoded and matched.
    if (!mayHoldSignature(bytes)) continue;
    CheckProtect(bytes);
    BytesToString(bytes);
  }
}

void CheckDex(const ScratchList& scratch) {
  AppendLog("接下来开始检测dex文件\n(若无输出则表示可能不存在引流配置)\n");
  for (const std::string& path : scratch) {
    const MappedFile file(path, kStep);
    const uint32_t count = getStringsCount(file);
    getStrings(file, count);
  }
}
