// SPDX-License-Identifier: MIT
// CheckDex, getStringsCount, getStrings, getAddress and getStringByteArr.
#include "dex/string_table_reader.h"

#include <fcntl.h>

#include <cstring>
#include <optional>
#include <string>

#include "app/append_log.h"
#include "base/failure.h"
#include "dex/known_runs.h"
#include "dex/signature_matching.h"
#include "dex/suffix_matches.h"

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

namespace {

// Fails the read: `what` (a kind of item), the number `at` and `why`. Kept
// out of line so that the checks of every string stay small.
[[noreturn, gnu::cold, gnu::noinline]] void failAt(const MappedFile& file, const char* what,
                                                   uint64_t at, const char* why) {
  file.requireIntact();  // a file cut short meanwhile says so
  fail(kStep, file.path(), what + std::to_string(at) + why);
}

// Where the string bytes of the data item at `offset` start: after its
// length prefix.
inline uint64_t stringStart(const MappedFile& file, uint64_t offset) {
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
inline std::span<const uint8_t> stringBytes(const MappedFile& file, uint64_t offset,
                                            uint64_t start) {
  const uint8_t* const p = file.data() + start;
  const auto* zero = static_cast<const uint8_t*>(std::memchr(p, 0, file.size() - start));
  if (zero == nullptr) failAt(file, "string at ", offset, " has no terminating zero");
  return {p, zero};
}

// Where identifier i lies in the list at idsOff.
inline uint64_t identifierPosition(const MappedFile& file, uint64_t idsOff, uint64_t i) {
  const uint64_t idPos = idsOff + 4 * i;
  if (idPos >= file.size() || file.size() - idPos < 4) {
    failAt(file, "string identifier ", i, " runs past the end");
  }
  return idPos;
}

// The runs of the non-empty strings of the first `count` identifiers, which
// were read before and lie one after another.
KnownRuns runsOfStrings(const MappedFile& file, uint64_t idsOff, uint64_t count) {
  KnownRuns runs;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t offset = getAddress(file.data() + identifierPosition(file, idsOff, i));
    const uint64_t start = stringStart(file, offset);
    if (file.data()[start] == 0) continue;
    runs.add({runBegin(file.data(), start), start + stringBytes(file, offset, start).size()});
  }
  return runs;
}

}  // namespace

std::span<const uint8_t> getStringByteArr(const MappedFile& file, uint64_t offset) {
  return stringBytes(file, offset, stringStart(file, offset));
}

void getStrings(const MappedFile& file, uint32_t count) {
  requireHeader(file);
  const uint8_t* const data = file.data();
  const uint64_t size = file.size();
  const uint64_t idsOff = getAddress(data + kStringIdsOffOffset);
  // While every string starts after the end of the one before (as in every
  // well-formed dex file), each is new and only the last end is kept. At the
  // first string that doesn't, the runs of the strings read so far are
  // listed, and from then on every string is looked up among them.
  uint64_t lastEnd = 0;
  bool ordered = true;
  KnownRuns runs;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t offset = getAddress(data + identifierPosition(file, idsOff, i));
    const uint64_t start = stringStart(file, offset);
    // An empty string can't give a finding.
    if (start < size && data[start] == 0) continue;
    if (ordered && start < lastEnd) {
      runs = runsOfStrings(file, idsOff, i);
      ordered = false;
    }
    StringMatch match;
    std::optional<uint8_t> known;
    if (!ordered) known = runs.suffixAt(start, data);
    if (known) {
      // Its bytes were read before, as part of an earlier string.
      match = matchOfSuffix(*known);
    } else {
      const std::span<const uint8_t> bytes = stringBytes(file, offset, start);
      const uint64_t end = start + bytes.size();
      if (ordered) {
        lastEnd = end;
      } else {
        runs.add({runBegin(data, start), end});
      }
      // Strings without any signature can't give a finding; only the others
      // are decoded and matched.
      if (mayHoldSignature(bytes)) match = matchString(bytes);
    }
    if (match.protector != nullptr || match.ad != nullptr) {
      // Both findings come from bytes read before this point: they are the
      // file's only if none of its pages has vanished so far.
      file.requireIntact();
      CheckProtect(match.protector);
      BytesToString(match.ad);
    }
  }
  // A string without a finding may have been read from a vanished page too.
  file.requireIntact();
}

void CheckDex(const ScratchList& scratch) {
  AppendLog("接下来开始检测dex文件\n(若无输出则表示可能不存在引流配置)\n");
  for (const ScratchFile& dex : scratch) {
    const MappedFile file(scratch.folder(), dex.name, dex.path, kStep, O_NOFOLLOW);
    const uint32_t count = getStringsCount(file);
    getStrings(file, count);
  }
}
