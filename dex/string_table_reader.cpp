// SPDX-License-Identifier: MIT
// The dex scan of one archive: the header lines, then per scratch dex file its
// string count and its strings, each read once and handed to the matchers,
// or answered from the runs of bytes already read. Every read is checked
// against the file's size; a failure names the file and the item.
#include "dex/string_table_reader.h"

#include <cstring>
#include <optional>
#include <string>

#include "base/append_log.h"
#include "base/failure.h"
#include "base/little_endian.h"
#include "base/mapped_file.h"
#include "dex/signature_matching.h"
#include "dex/signature_search.h"
#include "dex/suffix_matches.h"

namespace {

constexpr const char* kStep = "read dex file";
constexpr size_t kHeaderSize = 64;
constexpr size_t kStringIdsSizeOffset = 56;
constexpr size_t kStringIdsOffOffset = 60;
constexpr int kMaxUleb128Bytes = 5;

void requireHeader(const DexBytes& file) {
  if (file.size() < kHeaderSize) {
    fail(kStep, file.path(),
         "file of " + std::to_string(file.size()) + " bytes is shorter than the 64-byte header",
         FailureKind::Damaged);
  }
}

}  // namespace

uint32_t getAddress(const uint8_t* fourBytes) {
  return readLe32(fourBytes);
}

uint32_t getStringsCount(const DexBytes& file) {
  requireHeader(file);
  return getAddress(file.data() + kStringIdsSizeOffset);
}

namespace {

// Fails the read: `what` (a kind of item), the number `at` and `why`. Kept
// out of line so that the checks of every string stay small.
[[noreturn, gnu::cold, gnu::noinline]] void failAt(const DexBytes& file, const char* what,
                                                   uint64_t at, const char* why) {
  failUnlessChanged(file, kStep, file.path(), what + std::to_string(at) + why);
}

// Where the string bytes of the data item at `offset` start: after its
// length prefix.
inline uint64_t stringStart(const DexBytes& file, uint64_t offset) {
  const uint64_t size = file.size();
  if (offset >= size) failAt(file, "string data at ", offset, " starts past the end");
  const uint8_t* const data = file.data();
  uint64_t p = offset;
  for (int i = 0; i < kMaxUleb128Bytes; ++i) {
    if (p == size) failAt(file, "length prefix at ", offset, " cut off");
    if (data[p++] < 0x80) break;
  }
  return p;
}

// The string bytes of the data item at `offset`, from `start` (stringStart)
// up to the first zero byte.
inline std::span<const uint8_t> stringBytes(const DexBytes& file, uint64_t offset, uint64_t start) {
  const uint8_t* const p = file.data() + start;
  const auto* zero = static_cast<const uint8_t*>(std::memchr(p, 0, file.size() - start));
  if (zero == nullptr) failAt(file, "string at ", offset, " has no terminating zero");
  return {p, zero};
}

// Where identifier i lies in the list at idsOff.
inline uint64_t identifierPosition(const DexBytes& file, uint64_t idsOff, uint64_t i) {
  const uint64_t idPos = idsOff + 4 * i;
  if (idPos >= file.size() || file.size() - idPos < 4) {
    failAt(file, "string identifier ", i, " runs past the end");
  }
  return idPos;
}

}  // namespace

std::span<const uint8_t> getStringByteArr(const DexBytes& file, uint64_t offset) {
  return stringBytes(file, offset, stringStart(file, offset));
}

std::span<const uint8_t> getStringByteArr(const DexBytes& file, uint64_t offset,
                                          const KnownRuns& known) {
  const uint64_t start = stringStart(file, offset);
  if (const std::optional<KnownRun> run = known.find(start, file.data())) {
    return {file.data() + start, file.data() + run->end};
  }
  return stringBytes(file, offset, start);
}

void getStrings(const DexBytes& file, uint32_t count) {
  requireHeader(file);
  const uint8_t* const data = file.data();
  const uint64_t idsOff = getAddress(data + kStringIdsOffOffset);
  // The runs of the non-empty strings read so far. In a well-formed dex file
  // every string starts after the one before: each lookup is one comparison
  // with the end of the last, and each new run lengthens the one stretch.
  KnownRuns known;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t offset = getAddress(data + identifierPosition(file, idsOff, i));
    const std::span<const uint8_t> bytes = getStringByteArr(file, offset, known);
    const auto start = static_cast<uint64_t>(bytes.data() - data);
    if (const std::optional<uint8_t> cell = known.suffixAt(start, data)) {
      // Its bytes were read before, as part of an earlier string.
      const StringMatch match = matchOfSuffix(*cell);
      if (match.protector != nullptr || match.ad != nullptr) {
        // Found in bytes read before this point: the file's only if none of
        // its pages has vanished so far.
        file.requireIntact();
        appendProtectorFinding(match.protector);
        appendAdFinding(match.ad);
      }
      continue;
    }
    if (bytes.empty()) continue;
    known.add({runBegin(data, start), start + bytes.size()});
    // A string that holds no substring of either table gives no line from
    // either matcher; only the others are handed to them.
    if (mayHoldSignature(bytes)) {
      file.requireIntact();
      CheckProtect(bytes);
      BytesToString(bytes);
    }
  }
  // A string without a finding may have been read from a vanished page too.
  file.requireIntact();
}

void CheckDex(const ScratchList& scratch) {
  AppendLog("接下来开始检测dex文件\n(若无输出则表示可能不存在引流配置)\n");
  for (const ScratchFile& dex : scratch) {
    const MappedFile file(scratch.folder(), dex.name, dex.path, kStep, MappedFile::Links::Refuse);
    const uint32_t count = getStringsCount(file);
    getStrings(file, count);
  }
}
